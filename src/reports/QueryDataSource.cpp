/*
 * Runs one query, copies every fetched row into a new in-memory table, and adds a named data
 * source that owns the table to the report data set. The statement is closed before the source is
 * handed over.
 */
#include "reports/QueryDataSource.h"
#include "db/Database.h"
#include "db/MemTable.h"
#include "reports/engine/MemTableSource.h"

ReportDataSource *AddQueryDataSource(ReportDataSet &out, const QString &name, Transaction &tr, const QString &sql,
                                     const std::map<QString, Value> &params)
{
    Statement st(tr, sql);
    for (const auto &[k, v] : params)
        if (st.HasParam(k)) st.Set(k, v);
    st.Open();
    auto table = std::make_shared<MemTable>();
    table->SetColumnsFrom(st.Columns());
    table->Open();
    const int n = st.ColumnCount();
    while (st.Fetch()) {
        std::vector<Value> row;
        // One vector per row, sized to the column count, whose values are moved into the table.
        row.reserve(size_t(n));
        for (int i = 0; i < n; ++i) row.push_back(st.Get(i));
        table->AppendValues(std::move(row));
    }
    st.Close();
    // Puts the table's cursor on its first row before the data source takes it.
    table->First();
    return out.Add(std::make_unique<MemTableDataSource>(name, std::move(table)));
}
