#pragma once
// What a template reads: a named table of rows with named fields. The engine only walks rows
// by index and reads fields of the current row, so any in-memory table can stand behind it.
#include "db/Value.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;
    // The name templates use ("frxDSetCorporate").
    virtual QString Name() const = 0;
    virtual QStringList FieldNames() const = 0;
    virtual int RowCount() const = 0;
    // Makes `row` (0-based) the current row.
    virtual void SetRow(int row) = 0;
    virtual int Row() const = 0;
    // Field of the current row by its position in FieldNames(); NULL outside the rows.
    virtual Value FieldValue(int field) const = 0;

    // -1 when the source has no such field (case-insensitive, as field names are upper case).
    int FieldIndex(const QString &field) const;
    Value FieldValue(const QString &field) const;
};

// A plain table of rows kept in memory: the source the builders fill and the tests use.
class MemoryDataSource : public ReportDataSource {
public:
    MemoryDataSource(QString name, QStringList fields);
    QString Name() const override { return m_name; }
    QStringList FieldNames() const override { return m_fields; }
    int RowCount() const override { return int(m_rows.size()); }
    void SetRow(int row) override { m_row = row; }
    int Row() const override { return m_row; }
    Value FieldValue(int field) const override;
    using ReportDataSource::FieldValue;

    // Appends a row; values are in field order, missing ones are NULL.
    void Append(std::vector<Value> values);
    void Clear() { m_rows.clear(); m_row = 0; }
    const std::vector<Value> &RowValues(int row) const { return m_rows[size_t(row)]; }

private:
    QString m_name;
    QStringList m_fields;
    std::vector<std::vector<Value>> m_rows;
    int m_row = 0;
};

// Hands over only one row of another source (the current employee, the current department):
// the template sees a one-row data set under its own name.
class CurrentRowDataSource : public ReportDataSource {
public:
    // `row` is fixed when made; an empty source gives no row.
    CurrentRowDataSource(QString name, const ReportDataSource &source, int row);
    QString Name() const override { return m_name; }
    QStringList FieldNames() const override { return m_fields; }
    int RowCount() const override { return m_values.empty() ? 0 : 1; }
    void SetRow(int row) override { m_row = row; }
    int Row() const override { return m_row; }
    Value FieldValue(int field) const override;
    using ReportDataSource::FieldValue;

private:
    QString m_name;
    QStringList m_fields;
    std::vector<Value> m_values;
    int m_row = 0;
};

// The data sets of one report run, by name. Owns what it is given.
class ReportDataSet {
public:
    ReportDataSource *Add(std::unique_ptr<ReportDataSource> source);
    MemoryDataSource *AddTable(const QString &name, const QStringList &fields);
    ReportDataSource *Find(const QString &name) const;  // case-insensitive; nullptr when absent
    const std::vector<std::unique_ptr<ReportDataSource>> &All() const { return m_sources; }

private:
    std::vector<std::unique_ptr<ReportDataSource>> m_sources;
};
