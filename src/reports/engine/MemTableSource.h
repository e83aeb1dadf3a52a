#pragma once
// Staging tables and the windows' data sets as report data sets. The template sees the rows
// the table shows (its filter and sort apply); walking them does not move the table's own
// current row, so a window's grid stays where the user left it.
#include "db/MemTable.h"
#include "reports/engine/ReportDataSource.h"
#include <memory>

class MemTableDataSource : public ReportDataSource {
public:
    // Reads `table`, which must outlive the report run.
    MemTableDataSource(QString name, const MemTable &table);
    // Keeps the table with it (a staging table that lives only for the run).
    MemTableDataSource(QString name, std::shared_ptr<const MemTable> table);

    QString Name() const override { return m_name; }
    QStringList FieldNames() const override { return m_fields; }
    int RowCount() const override { return m_table->RecordCount(); }
    void SetRow(int row) override { m_row = row; }
    int Row() const override { return m_row; }
    Value FieldValue(int field) const override;
    using ReportDataSource::FieldValue;

private:
    QString m_name;
    std::shared_ptr<const MemTable> m_owned;
    const MemTable *m_table;
    QStringList m_fields;
    int m_row = 0;
};

// Adds a table under a report name ("frxDSetEmpsTarifList").
ReportDataSource *AddTableSource(ReportDataSet &out, const QString &name, const MemTable &table);
// Adds only the table's current row (frxDSetEmpList and frxDSetDep of the card index); an empty
// table gives an empty data set.
ReportDataSource *AddCurrentRowSource(ReportDataSet &out, const QString &name, const MemTable &table);
