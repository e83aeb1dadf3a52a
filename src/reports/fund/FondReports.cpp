#include "reports/fund/FondReports.h"
#include "db/Database.h"
#include "reports/engine/MemTableSource.h"
#include <stdexcept>

namespace {
void Add(ReportDataSet &out, const char *name, const std::shared_ptr<MemTable> &table)
{
    out.Add(std::make_unique<MemTableDataSource>(QString::fromLatin1(name), std::shared_ptr<const MemTable>(table)));
}
}

void AddFondSources(const FondData &d, ReportDataSet &out)
{
    Add(out, FondSet::Corporate, d.corporate);
    Add(out, FondSet::Fond, d.fond);
    Add(out, FondSet::Other, d.other);
}

void AddFondProffSources(const FondProffData &d, ReportDataSet &out)
{
    Add(out, FondSet::Corporate, d.corporate);
    Add(out, FondSet::FondProff, d.rows);
}

void BuildFondReport(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    FondParams f;
    f.organisationKey = p.organisationKey;
    f.organisationName = p.organisationName;
    f.year = p.fundYear;
    f.increasePercent = p.fundIncreasePercent;
    f.department = p.department;
    f.departmentText = p.departmentText;
    AddFondSources(BuildFond(tr, f), out);
}

void BuildFondProffReport(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    AddFondProffSources(BuildFondProff(tr, {p.organisationKey, p.organisationName, p.date}), out);
}

void RegisterFondReports(ReportRegistry &r)
{
    r.Register({"fund", QStringLiteral("Расчет фонда оплаты труда"), "Fond", BuildFondReport,
                [](const ReportDataSet &d, const ReportParams &, SheetWriter &s) { WriteFondSheet(d, s); }});
    r.Register({"fund-prof", QStringLiteral("Сведения о фонде оплаты труда по должностям"), "FondProff",
                BuildFondProffReport,
                [](const ReportDataSet &d, const ReportParams &, SheetWriter &s) { WriteFondProffSheet(d, s); }});
}

QString FondFileBaseName(int year)
{
    return QStringLiteral("Фонд оплаты труда %1").arg(year);
}

QString FondProffFileBaseName()
{
    return QStringLiteral("Фонд оплаты труда по должностям");
}

QString FondProffTitle(const QDate &date)
{
    return QStringLiteral("Сведения о фонде оплаты труда по состоянию на ") + date.toString(QStringLiteral("dd.MM.yyyy"))
           + QStringLiteral(" г.");
}
