/*
 * Exposes a MemTable as a report data source: column names are its fields, a row cursor picks the
 * record, and two-place money comes out as a two-place numeric. The helpers add either a whole
 * table or only its current row to a data set.
 */
#include "reports/engine/MemTableSource.h"

namespace {
QStringList NamesOf(const MemTable &t)
{
    QStringList out;
    for (const auto &c : t.Columns()) out << c.name;
    return out;
}
}

MemTableDataSource::MemTableDataSource(QString name, const MemTable &table)
    : m_name(std::move(name)), m_table(&table), m_fields(NamesOf(table))
{
}

MemTableDataSource::MemTableDataSource(QString name, std::shared_ptr<const MemTable> table)
    : m_name(std::move(name)), m_owned(std::move(table)), m_table(m_owned.get()), m_fields(NamesOf(*m_table))
{
}

Value MemTableDataSource::FieldValue(int field) const
{
    // An out-of-range row or field, including row -1 of an empty table, gives an empty Value.
    if (m_row < 0 || m_row >= m_table->RecordCount() || field < 0 || field >= m_table->ColumnCount()) return {};
    Value v = m_table->ValueAt(m_row, field);
    // two-place money reads as the database gives it, so it prints and sums with two places
    if (m_table->Column(field).type == ColumnType::Money2 && !v.isNull()) {
        Money m = v.toMoney();
        return Value(Numeric{m.ToScaled(2), 2});
    }
    return v;
}

ReportDataSource *AddTableSource(ReportDataSet &out, const QString &name, const MemTable &table)
{
    return out.Add(std::make_unique<MemTableDataSource>(name, table));
}

ReportDataSource *AddCurrentRowSource(ReportDataSet &out, const QString &name, const MemTable &table)
{
    MemTableDataSource all(name, table);
    // RecNo counts from 1 and rows here count from 0, so record 3 becomes row 2; an empty table
    // gives -1.
    return out.Add(std::make_unique<CurrentRowDataSource>(name, all, table.IsEmpty() ? -1 : table.RecNo() - 1));
}
