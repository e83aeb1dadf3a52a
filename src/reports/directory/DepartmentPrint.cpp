#include "db/Database.h"
#include "db/MemTable.h"
#include "reports/directory/DirectoryReports.h"
#include "reports/engine/MemTableSource.h"
#include <QHash>
#include <QSet>
#include <functional>

void BuildDepartmentPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    // the tree as the directory shows it: siblings by code, then name; the organisation is the root
    struct Node {
        int64_t id;
        Value name;
    };
    std::vector<Node> nodes;
    QHash<int64_t, std::vector<size_t>> children;
    std::vector<size_t> roots;
    Statement st(tr, "SELECT DEP_ID, DEP_PARENT, DEP_DEF FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL "
                     "ORDER BY DEP_KOD, DEP_DEF");
    st.Set("DEP_ID_INTERNAL", p.organisationKey);
    st.Open();
    while (st.Fetch()) {
        int64_t parent = st.Get(1).toInt64();
        (parent == 0 ? roots : children[parent]).push_back(nodes.size());
        nodes.push_back({st.Get(0).toInt64(), st.Get(2)});
    }
    st.Close();

    // the staging table of the print: level, "has subordinates", name
    auto table = std::make_shared<MemTable>(std::vector<MemColumn>{
        {"DEP_ID", ColumnType::Integer}, {"DEP_PARENT", ColumnType::Integer}, {"DEP_DEF_FULL", ColumnType::Text, 500}});
    table->Open();
    QSet<int64_t> visited;  // a broken parent chain must not loop
    std::function<void(size_t, int)> walk = [&](size_t n, int level) {
        const Node &node = nodes[n];
        if (visited.contains(node.id)) return;
        visited.insert(node.id);
        const auto kids = children.value(node.id);
        table->AppendValues({Value(level), Value(kids.empty() ? 0 : 1), node.name});
        for (size_t k : kids) walk(k, level + 1);
    };
    for (size_t r : roots) walk(r, 0);
    out.Add(std::make_unique<MemTableDataSource>("frxDSetDepReport", std::move(table)));
}
