/*
 * Implements the row-cursor data sources the report engine reads. Name lookup of fields is built
 * on the positional interface. An in-memory table pads each row to its field count, a one-row
 * snapshot copies one row of another source, and a set owns the sources and finds them by name
 * without regard to case.
 */
#include "reports/engine/ReportDataSource.h"

// Tries an exact match, then a case-insensitive scan in field order, so the first of several
// matches wins. For example, asking for "name" among ID and NAME gives 1.
int ReportDataSource::FieldIndex(const QString &field) const
{
    const QStringList names = FieldNames();
    // names are upper case and asked for so: the exact comparison finds them at once
    const qsizetype exact = names.indexOf(field);
    if (exact >= 0) return int(exact);
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

Value ReportDataSource::FieldValue(const QString &field) const
{
    int i = FieldIndex(field);
    // A negative index means there is no such field, so the result is a NULL Value and no
    // positional read is made.
    return i < 0 ? Value() : FieldValue(i);
}

MemoryDataSource::MemoryDataSource(QString name, QStringList fields)
    : m_name(std::move(name)), m_fields(std::move(fields))
{
}

Value MemoryDataSource::FieldValue(int field) const
{
    // Any current row out of range reads NULL for every field. This includes the -1 the layout
    // sets for a run with no rows.
    if (m_row < 0 || m_row >= int(m_rows.size())) return {};
    const auto &r = m_rows[size_t(m_row)];
    return field >= 0 && field < int(r.size()) ? r[size_t(field)] : Value();
}

void MemoryDataSource::Append(std::vector<Value> values)
{
    // Padding or cutting each row to the field count keeps every row exactly as wide as
    // FieldNames(). For example, two values given for three fields get a default third value.
    values.resize(size_t(m_fields.size()));
    m_rows.push_back(std::move(values));
}

CurrentRowDataSource::CurrentRowDataSource(QString name, const ReportDataSource &source, int row)
    : m_name(std::move(name)), m_fields(source.FieldNames())
{
    // For an out-of-range row, m_values stays empty, so RowCount() is 0 and every field reads
    // NULL.
    if (row < 0 || row >= source.RowCount()) return;
    // read through a copy of the position so the source's own current row stays where the window has it
    auto &src = const_cast<ReportDataSource &>(source);
    int saved = src.Row();
    src.SetRow(row);
    // The values are copied once here, so later moves or changes of the source do not alter what
    // this data set returns.
    for (int i = 0; i < m_fields.size(); ++i) m_values.push_back(src.FieldValue(i));
    src.SetRow(saved);
}

Value CurrentRowDataSource::FieldValue(int field) const
{
    // Only row 0 holds the copied values. After SetRow to any other row, including -1, every field
    // reads NULL.
    if (m_row != 0 || field < 0 || field >= int(m_values.size())) return {};
    return m_values[size_t(field)];
}

ReportDataSource *ReportDataSet::Add(std::unique_ptr<ReportDataSource> source)
{
    // The returned pointer stays valid while the set lives: the vector holds unique_ptrs, so
    // growing it moves only the pointers and never the sources.
    m_sources.push_back(std::move(source));
    return m_sources.back().get();
}

MemoryDataSource *ReportDataSet::AddTable(const QString &name, const QStringList &fields)
{
    auto t = std::make_unique<MemoryDataSource>(name, fields);
    auto *p = t.get();
    m_sources.push_back(std::move(t));
    return p;
}

ReportDataSource *ReportDataSet::Find(const QString &name) const
{
    for (const auto &s : m_sources)
        if (s->Name().compare(name, Qt::CaseInsensitive) == 0) return s.get();
    return nullptr;
}
