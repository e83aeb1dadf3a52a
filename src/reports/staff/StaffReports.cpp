/*
 * Connects the staff builders to the report registry. Each builder function maps ReportParams onto
 * the builder's own parameters, runs it, and publishes every result table as a data source under
 * its StaffSet name. Four reports are registered, each pairing a template with a data builder and
 * a spreadsheet writer; the three lists share one builder and one writer, bound to their kind by a
 * lambda capture. The staff print picks its template and sheet layout from p.variant on each call.
 */
#include "reports/staff/StaffReports.h"
#include "db/Database.h"
#include "reports/engine/MemTableSource.h"
#include "reports/xlsx/SheetWriter.h"
#include <stdexcept>

namespace {
void Add(ReportDataSet &out, const char *name, const std::shared_ptr<MemTable> &table)
{
    // The data source shares ownership of the table as a const table, so the staging data lives as
    // long as the data set.
    out.Add(std::make_unique<MemTableDataSource>(QString::fromLatin1(name), std::shared_ptr<const MemTable>(table)));
}

ReportBuilder ListBuilder(StaffListKind kind)
{
    return [kind](Transaction &tr, const ReportParams &p, ReportDataSet &out) { BuildStaffListReport(tr, p, kind, out); };
}

ReportSheetBuilder ListSheet(StaffListKind kind)
{
    return [kind](const ReportDataSet &d, const ReportParams &, SheetWriter &s) { WriteStaffListSheet(d, kind, s); };
}
} // namespace

void BuildStaffPrintReport(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    StaffPrintParams sp;
    sp.organisationKey = p.organisationKey;
    // An unknown variant throws here, before any database statement runs.
    sp.variant = ParseStaffVariant(p.variant);
    sp.positionSort = p.positionSort;
    sp.positionSortDescending = p.positionSortDescending;
    // departmentKey 0 means no current department, which leaves the StatItog table empty.
    sp.currentDepartment = p.departmentKey;
    AddStaffPrintSources(BuildStaffPrint(tr, sp), out);
}

void BuildStaffListReport(Transaction &tr, const ReportParams &p, StaffListKind kind, ReportDataSet &out)
{
    // The braces fill StaffListParams in field order: organisation, date, kind.
    AddStaffListSources(BuildStaffList(tr, {p.organisationKey, p.date, kind}), out);
}

void AddStaffPrintSources(const StaffPrintData &d, ReportDataSet &out)
{
    // All eight tables are published for every variant, the empty ones included, so each name the
    // sheets Require is present.
    Add(out, StaffSet::Corporate, d.corporate);
    Add(out, StaffSet::Commission, d.commission);
    Add(out, StaffSet::StatVsego, d.statVsego);
    Add(out, StaffSet::StatItog, d.statItog);
    Add(out, StaffSet::Rows, d.staffRep);
    Add(out, StaffSet::Itog, d.itog);
    Add(out, StaffSet::FullRows, d.staffRepFull);
    Add(out, StaffSet::Allowances, d.staffStimulate);
}

void AddStaffListSources(const StaffListData &d, ReportDataSet &out)
{
    Add(out, StaffSet::List, d.list);
    Add(out, StaffSet::ListHeading, d.corporate);
}

void RegisterStaffReports(ReportRegistry &r)
{
    ReportDefinition staff{StaffReportName::Staff, QStringLiteral("Штатное расписание (--variant normal, short, full)"),
                           StaffTemplateName(StaffVariant::Normal), BuildStaffPrintReport,
                           [](const ReportDataSet &d, const ReportParams &p, SheetWriter &s) {
                               // The variant is parsed again here and in templateFor, so the data,
                               // the template and the layout all follow the same p.variant.
                               WriteStaffSheet(d, ParseStaffVariant(p.variant), s);
                           }};
    // This overrides the fixed "Staff" template given above, so the short and full variants use
    // their own templates.
    staff.templateFor = [](const ReportParams &p) { return StaffTemplateName(ParseStaffVariant(p.variant)); };
    r.Register(std::move(staff));
    // The lists have fixed templates; their kind travels in the captured lambdas of ListBuilder
    // and ListSheet.
    r.Register({StaffReportName::Employees, QStringLiteral("Список сотрудников по штатному расписанию"), "EmpListStaf",
                ListBuilder(StaffListKind::Employees), ListSheet(StaffListKind::Employees)});
    r.Register({StaffReportName::VacanciesStaff, QStringLiteral("Вакансии по штатному расписанию"), "EmpListStafVacancy",
                ListBuilder(StaffListKind::VacanciesByStaff), ListSheet(StaffListKind::VacanciesByStaff)});
    r.Register({StaffReportName::VacanciesProf, QStringLiteral("Вакансии по профессиям"), "EmpListStafVacProf",
                ListBuilder(StaffListKind::VacanciesByProfession), ListSheet(StaffListKind::VacanciesByProfession)});
}

QString StaffFileBaseName(StaffVariant variant)
{
    switch (variant) {
    case StaffVariant::Short: return QStringLiteral("Штатное расписание (краткое)");
    case StaffVariant::Full: return QStringLiteral("Штатное расписание (с доплатами)");
    case StaffVariant::Normal: break;
    }
    // Normal, and any value outside the switch, takes the plain name.
    return QStringLiteral("Штатное расписание");
}

QString StaffListFileBaseName(StaffListKind kind)
{
    switch (kind) {
    case StaffListKind::Employees: return QStringLiteral("Список сотрудников");
    case StaffListKind::VacanciesByStaff: return QStringLiteral("Вакансии по штатному");
    case StaffListKind::VacanciesByProfession: break;
    }
    // VacanciesByProfession, and any value outside the switch, takes this name.
    return QStringLiteral("Вакансии по профессиям");
}
