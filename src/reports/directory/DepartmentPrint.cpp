#include "db/Database.h"
#include "reports/QueryDataSource.h"
#include "reports/directory/DirectoryReports.h"
#include <QHash>
#include <functional>

void BuildDepartmentPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    // the tree as the directory shows it: siblings by code, then name; the organisation is the root
    ReportDataSet rows;
    auto *deps = AddQueryDataSource(rows, "DEP", tr,
        "SELECT DEP_ID, DEP_PARENT, DEP_DEF FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY DEP_KOD, DEP_DEF",
        {{"DEP_ID_INTERNAL", p.organisationKey}});
    QHash<int64_t, std::vector<int>> children;
    std::vector<int> roots;
    for (int r = 0; r < deps->RowCount(); ++r) {
        const auto &v = deps->RowValues(r);
        int64_t parent = v[1].toInt64();
        if (parent == 0) roots.push_back(r);
        else children[parent].push_back(r);
    }
    auto *table = out.AddTable("frxDSetDepReport", {"DEP_ID", "DEP_PARENT", "DEP_DEF_FULL"});
    QSet<int64_t> visited;  // a broken parent chain must not loop
    std::function<void(int, int)> walk = [&](int r, int level) {
        const auto &v = deps->RowValues(r);
        int64_t id = v[0].toInt64();
        if (visited.contains(id)) return;
        visited.insert(id);
        const auto &kids = children.value(id);
        table->Append({Value(level), Value(kids.empty() ? 0 : 1), v[2]});
        for (int k : kids) walk(k, level + 1);
    };
    for (int r : roots) walk(r, 0);
}
