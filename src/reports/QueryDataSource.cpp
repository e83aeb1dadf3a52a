#include "reports/QueryDataSource.h"
#include "db/Database.h"

MemoryDataSource *AddQueryDataSource(ReportDataSet &out, const QString &name, Transaction &tr, const QString &sql,
                                     const std::map<QString, Value> &params)
{
    Statement st(tr, sql);
    for (const auto &[k, v] : params)
        if (st.HasParam(k)) st.Set(k, v);
    st.Open();
    QStringList fields;
    for (const auto &c : st.Columns()) fields << c.name;
    auto *table = out.AddTable(name, fields);
    const int n = st.ColumnCount();
    while (st.Fetch()) {
        std::vector<Value> row;
        row.reserve(size_t(n));
        for (int i = 0; i < n; ++i) row.push_back(st.Get(i));
        table->Append(std::move(row));
    }
    st.Close();
    return table;
}

QString ActiveAssignmentCondition(const QString &alias, const QString &dateParam)
{
    return QStringLiteral("(%1.EMPS_DDISM IS NULL OR %1.EMPS_DDISM >= :%2) AND (%1.EMPS_DADM IS NULL OR %1.EMPS_DADM <= :%2)")
        .arg(alias, dateParam);
}
