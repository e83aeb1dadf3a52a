#include "reports/tarif/TarifReports.h"
#include "db/Database.h"
#include "reports/engine/DisplayFormat.h"
#include "reports/engine/MemTableSource.h"
#include "reports/tarif/TarifListLayout.h"
#include "reports/xlsx/SheetWriter.h"

namespace {
void Add(ReportDataSet &out, const char *name, const std::shared_ptr<MemTable> &table)
{
    out.Add(std::make_unique<MemTableDataSource>(QString::fromLatin1(name), std::shared_ptr<const MemTable>(table)));
}

// The printed lines of every assignment and vacancy, in list order.
void AddLines(ReportDataSet &out)
{
    const QStringList fields = {"EMPS_ID", "STF_ID", "LINE_KIND", "LINE_LAST", "TEXT_A", "TEXT_E", "EMPS_RATE",
                                "EMPS_RATE_COUNTRY", "SHARE_TEXT", "E_ITOG1", "E_ITOG8", "EMPS_TEXT", "COMP_NAME",
                                "COMP_PERCENT", "COMP_SUM", "STIM_NAME", "STIM_PERCENT", "STIM_SUM"};
    std::vector<std::vector<Value>> rows;
    {
        ReportDataSource *list = out.Find(QString::fromLatin1(TarifSet::List));
        TarifRowAllowances allowances(out);
        TarifListWalk walk(*list);
        std::vector<TarifAllowanceCell> comp, stim;
        for (int r = 0; r < list->RowCount(); ++r) {
            list->SetRow(r);
            const TarifListWalk::Step step = walk.Next();
            if (!step.dataRow) continue;
            const Value emps = list->FieldValue(QStringLiteral("EMPS_ID")), stf = list->FieldValue(QStringLiteral("STF_ID"));
            auto line = [&](int kind) {
                std::vector<Value> v(size_t(fields.size()));
                v[0] = emps;
                v[1] = stf;
                v[2] = kind;
                v[3] = 0;
                rows.push_back(std::move(v));
                return &rows.back();
            };
            if (step.opensGroup) (*line(0))[4] = list->FieldValue(QStringLiteral("PKG_DEF_SHORT"));
            if (step.nameLine) {
                auto *v = line(1);
                (*v)[4] = TarifNameLineText(*list);
                (*v)[5] = TarifProfessionLineText(*list, true);
            } else {
                (*line(2))[5] = TarifProfessionLineText(*list, false);
            }
            allowances.Cells(*list, comp, stim);
            const size_t n = std::max<size_t>({1, comp.size(), stim.size()});
            for (size_t i = 0; i < n; ++i) {
                auto &v = *line(i == 0 ? 3 : 4);
                if (i == 0) {
                    v[6] = list->FieldValue(QStringLiteral("EMPS_RATE"));
                    v[7] = list->FieldValue(QStringLiteral("EMPS_RATE_COUNTRY"));
                    v[8] = TarifShareCellText(*list);
                    v[9] = list->FieldValue(QStringLiteral("E_ITOG1"));
                    v[10] = list->FieldValue(QStringLiteral("E_ITOG8"));
                    v[11] = list->FieldValue(QStringLiteral("EMPS_TEXT"));
                }
                if (i + 1 == n) v[3] = 1;
                if (i < comp.size()) {
                    v[12] = comp[i].name;
                    v[13] = comp[i].percent;
                    v[14] = comp[i].amount;
                }
                if (i < stim.size()) {
                    v[15] = stim[i].name;
                    v[16] = stim[i].percent;
                    v[17] = stim[i].amount;
                }
            }
        }
    }
    MemoryDataSource *lines = out.AddTable(QString::fromLatin1(TarifSet::Lines), fields);
    for (auto &v : rows) lines->Append(std::move(v));
}
} // namespace

void AddTarifListSources(const TarifListData &d, ReportDataSet &out)
{
    Add(out, TarifSet::Corporate, d.corporate);
    Add(out, TarifSet::List, d.list);
    Add(out, TarifSet::GroupTotals, d.groupTotals);
    Add(out, TarifSet::Commission, d.commission);
    Add(out, TarifSet::Compensate, d.compensate);
    Add(out, TarifSet::Stimulate, d.stimulate);
    Add(out, TarifSet::CompensateV, d.compensateV);
    Add(out, TarifSet::StimulateV, d.stimulateV);
    Add(out, TarifSet::CompensateDep, d.compensateDep);
    Add(out, TarifSet::StimulateDep, d.stimulateDep);
    Add(out, TarifSet::CompensateItog, d.compensateItog);
    Add(out, TarifSet::StimulateItog, d.stimulateItog);
    Add(out, TarifSet::Total, d.total);
    AddLines(out);
}

void AddTarifCardSources(const TarifCardData &d, ReportDataSet &out)
{
    Add(out, TarifSet::Corporate, d.corporate);
    Add(out, TarifSet::Card, d.card);
    Add(out, TarifSet::CardAllowances, d.allowances);
    Add(out, TarifSet::Commission, d.commission);
}

void BuildTarifListReport(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    AddTarifListSources(BuildTarifList(tr, {p.organisationKey, p.organisationName, p.date, p.formNumber}), out);
}

void BuildTarifCardReport(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    if (p.empsId <= 0) throw std::invalid_argument("Не указано назначение сотрудника (--emps-id)");
    AddTarifCardSources(BuildTarifCard(tr, {p.organisationKey, p.organisationName, p.date, p.empsId}), out);
}

void RegisterTarifReports(ReportRegistry &r)
{
    r.Register({"tarif", QStringLiteral("Организационно-штатные (тарификационные) списки"), "TarifList_New",
                BuildTarifListReport, [](const ReportDataSet &d, const ReportParams &, SheetWriter &s) { WriteTarifListSheet(d, s); }});
    r.Register({"card", QStringLiteral("Тарификационная карточка сотрудника"), "EmpListCard", BuildTarifCardReport,
                [](const ReportDataSet &d, const ReportParams &, SheetWriter &s) { WriteTarifCardSheet(d, s); }});
}

QString TarifListFileBaseName(int formNumber)
{
    return formNumber == 0 ? QStringLiteral("Сводная форма") : QStringLiteral("Форма %1").arg(formNumber);
}
