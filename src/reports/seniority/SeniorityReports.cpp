/*
 * Turns the builders' in-memory tables into named report data sources and registers three reports
 * with the report registry. Each Add*Sources function adds two sources to the set: the corporate
 * heading table under SenioritySet::Corporate, then the list table under a name specific to that
 * list. Each Build*Report function picks fields from ReportParams, passes them to its builder and
 * hands the result to the matching Add function. RegisterSeniorityReports ties each registry name
 * to a caption, a template, a builder and a sheet writer. SeniorityFileBaseName maps the same
 * registry names to file names.
 */
#include "reports/seniority/SeniorityReports.h"
#include "db/DbError.h"
#include "reports/engine/MemTableSource.h"
#include <stdexcept>

namespace {
void Add(ReportDataSet &out, const char *name, const std::shared_ptr<MemTable> &table)
{
    // The table is shared, not copied: the data source holds a const shared pointer to the
    // MemTable the builder made, so the builder's result can go out of scope after this call.
    out.Add(std::make_unique<MemTableDataSource>(QString::fromLatin1(name), std::shared_ptr<const MemTable>(table)));
}
}

void AddSeniorityListSources(const SeniorityListData &d, ReportDataSet &out)
{
    // All four lists put their heading table under the same Corporate name, so each sheet writer
    // finds the heading row in the same place whichever list it prints.
    Add(out, SenioritySet::Corporate, d.corporate);
    Add(out, SenioritySet::Stage, d.stage);
}

void AddNextGroupSources(const NextGroupData &d, ReportDataSet &out)
{
    Add(out, SenioritySet::Corporate, d.corporate);
    Add(out, SenioritySet::NextStage, d.nextStage);
}

void AddEmpByPostSources(const EmpListData &d, ReportDataSet &out)
{
    Add(out, SenioritySet::Corporate, d.corporate);
    Add(out, SenioritySet::EmpListRep, d.list);
}

// Takes the same EmpListData as the list by post but adds its rows under EmpListQ instead of
// EmpListRep, which is the name WriteEmpFilterSheet requires.
void AddEmpFilterSources(const EmpListData &d, ReportDataSet &out)
{
    Add(out, SenioritySet::Corporate, d.corporate);
    Add(out, SenioritySet::EmpListQ, d.list);
}

void BuildSeniorityListReport(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    AddSeniorityListSources(BuildSeniorityList(tr, {p.organisationKey, p.organisationName, p.date, p.sortField}), out);
}

void BuildNextGroupReport(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    // DbError is caught in its own clause so that its text() is used; any other std::exception
    // uses what(). Both are rethrown as std::runtime_error with the message that
    // NextGroupErrorText builds.
    try {
        AddNextGroupSources(BuildNextGroupList(tr, {p.organisationKey, p.organisationName, p.date, p.dateEnd}), out);
    } catch (const DbError &e) {
        throw std::runtime_error(NextGroupErrorText(e.text()).toStdString());
    } catch (const std::exception &e) {
        throw std::runtime_error(NextGroupErrorText(QString::fromUtf8(e.what())).toStdString());
    }
}

void BuildEmpByPostReport(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    AddEmpByPostSources(BuildEmpByPostList(tr, {p.organisationKey, p.organisationName, p.date, p.department,
                                                p.departmentText, p.sortField}),
                        out);
}

// Each entry's sheet lambda ignores the ReportParams argument, because the sheets read everything,
// dates included, from the data sources.
void RegisterSeniorityReports(ReportRegistry &r)
{
    r.Register({"seniority", QStringLiteral("Стаж"), SeniorityTemplate::Stage, BuildSeniorityListReport,
                [](const ReportDataSet &d, const ReportParams &, SheetWriter &s) { WriteSeniorityListSheet(d, s); }});
    r.Register({"next-group", QStringLiteral("Переход в следующую стажевую группу"), SeniorityTemplate::NextStage,
                BuildNextGroupReport,
                [](const ReportDataSet &d, const ReportParams &, SheetWriter &s) { WriteNextGroupSheet(d, s); }});
    r.Register({"emp-by-post", QStringLiteral("Список сотрудников по должностям"), SeniorityTemplate::EmpStaffList,
                BuildEmpByPostReport,
                [](const ReportDataSet &d, const ReportParams &, SheetWriter &s) { WriteEmpByPostSheet(d, s); }});
}

QString SeniorityFileBaseName(const QString &report)
{
    if (report == QLatin1String("seniority")) return QStringLiteral("Стаж");
    if (report == QLatin1String("next-group")) return QStringLiteral("Переход в следующую стажевую группу");
    if (report == QLatin1String("emp-by-post")) return QStringLiteral("Список сотрудников по должностям");
    // Any other name, including an empty one, gives the file name of the list by filter;
    // RunEmpFilterList passes an empty string to get it.
    return QStringLiteral("Список по фильтру");
}
