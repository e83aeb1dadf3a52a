/*
 * Turns the builders' staging tables into named report data sets and registers the two reports
 * with their sheet writers. BuildFondReport copies ReportParams into FondParams, runs BuildFond
 * and passes the result to AddFondSources; BuildFondProffReport does the same for the fund by
 * post. AddFondSources adds the three tables as they are and also splits the fund rows into group,
 * sub-row and total tables for the template. Each registry entry pairs a builder with a writer
 * that finds these data sets by name.
 */
#include "reports/fund/FondReports.h"
#include "db/Database.h"
#include "reports/engine/MemTableSource.h"
#include <stdexcept>

namespace {
// Converting to a shared_ptr of const shares ownership with the builder's result, so the data
// source keeps the table alive after FondData is gone.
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
    // The fund rows split for the template: group rows as master rows with their sub-rows as
    // details, so that a group is never torn from its sub-rows at a page break, and the total.
    QStringList fields;
    // The three split tables get the fund table's column names in its order, so each row from
    // ValuesAt fits any of them unchanged.
    for (const MemColumn &c : d.fond->Columns()) fields << c.name;
    MemoryDataSource *groups = out.AddTable(QString::fromLatin1(FondSet::Groups), fields);
    MemoryDataSource *parts = out.AddTable(QString::fromLatin1(FondSet::Parts), fields);
    MemoryDataSource *total = out.AddTable(QString::fromLatin1(FondSet::Total), fields);
    const int npp = d.fond->ColumnIndex(QStringLiteral("NPP")), flag = d.fond->ColumnIndex(QStringLiteral("FLAG"));
    for (int r = 0; r < d.fond->RecordCount(); ++r) {
        std::vector<Value> v = d.fond->ValuesAt(r);
        // A non-null FLAG marks the total row whatever its NPP; otherwise NPP 1 goes to groups and
        // NPP 2, 3 or 4 to parts. Each table keeps the fund table's order.
        if (!v[size_t(flag)].isNull()) total->Append(std::move(v));
        else if (v[size_t(npp)].toInt64() == FondGroup) groups->Append(std::move(v));
        else parts->Append(std::move(v));
    }
}

// The fund by post is not split: its rows already come in print order.
void AddFondProffSources(const FondProffData &d, ReportDataSet &out)
{
    Add(out, FondSet::Corporate, d.corporate);
    Add(out, FondSet::FondProff, d.rows);
}

// BuildFond's exceptions pass through, and because AddFondSources runs only after it returns, a
// failed build adds nothing to out.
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
    // Aggregate initialisation follows the declared field order: key, name, date.
    AddFondProffSources(BuildFondProff(tr, {p.organisationKey, p.organisationName, p.date}), out);
}

void RegisterFondReports(ReportRegistry &r)
{
    // The writer lambdas ignore the params; each sheet reads only the data sets.
    r.Register({"fund", QStringLiteral("Расчет фонда оплаты труда"), "Fond", BuildFondReport,
                [](const ReportDataSet &d, const ReportParams &, SheetWriter &s) { WriteFondSheet(d, s); }});
    r.Register({"fund-prof", QStringLiteral("Сведения о фонде оплаты труда по должностям"), "FondProff",
                BuildFondProffReport,
                [](const ReportDataSet &d, const ReportParams &, SheetWriter &s) { WriteFondProffSheet(d, s); }});
}

// For 2025 this gives "Фонд оплаты труда 2025".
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
