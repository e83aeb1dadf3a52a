/*
 * Turns the built list and card tables into named report data sources and registers the two
 * reports. Each table is added under its TarifSet name. The list also gets a derived source,
 * TarifLinesSource, which splits each list data row into the printed lines a template band walks;
 * it reads the List set from the data set it is added to, so it must come after that set. Each
 * registry entry pairs a builder, which fills a ReportDataSet from the database, with a writer
 * that lays the sheet out from that set.
 */
#include "reports/tarif/TarifReports.h"
#include "db/Database.h"
#include "reports/engine/DisplayFormat.h"
#include "reports/engine/MemTableSource.h"
#include "reports/tarif/TarifListLayout.h"
#include "reports/xlsx/SheetWriter.h"
#include <algorithm>
#include <iterator>

namespace {
// Shares the built table with the data source as const; the table itself is not copied.
void Add(ReportDataSet &out, const char *name, const std::shared_ptr<MemTable> &table)
{
    out.Add(std::make_unique<MemTableDataSource>(QString::fromLatin1(name), std::shared_ptr<const MemTable>(table)));
}

// The printed lines of every assignment and vacancy, in list order: a group caption, a name or
// continuation line, then the pay line and the further allowance lines. A line keeps only its
// list row, kind and allowance number and reads the rest from the list when the template asks:
// a list of 85,000 assignments would otherwise hold its figures twice over (a row of values per
// line came to some 200 MB).
class TarifLinesSource : public ReportDataSource {
public:
    // Field indexes in the order of m_fields. The allowance fields come in name, percent, sum
    // triples, and FieldValue relies on that order.
    enum Field { EmpsId, StfId, LineKind, LineLast, TextA, TextE, EmpsRate, EmpsRateCountry, ShareText, Itog1, Itog8, EmpsText,
                 CompName, CompPercent, CompSum, StimName, StimPercent, StimSum, FieldCount };

    // The List set must already be in data, because every line's figures are read back from it.
    explicit TarifLinesSource(const ReportDataSet &data)
        : m_list(data.Find(QString::fromLatin1(TarifSet::List))), m_allowances(data)
    {
        m_fields = {"EMPS_ID", "STF_ID", "LINE_KIND", "LINE_LAST", "TEXT_A", "TEXT_E", "EMPS_RATE", "EMPS_RATE_COUNTRY",
                    "SHARE_TEXT", "E_ITOG1", "E_ITOG8", "EMPS_TEXT", "COMP_NAME", "COMP_PERCENT", "COMP_SUM", "STIM_NAME",
                    "STIM_PERCENT", "STIM_SUM"};
        // Positions 0 to 7 here are the indexes list(i) reads in FieldValue. A negative index
        // reads as null.
        const char *listFields[] = {"EMPS_ID", "STF_ID", "PKG_DEF_SHORT", "EMPS_RATE", "EMPS_RATE_COUNTRY", "E_ITOG1", "E_ITOG8",
                                    "EMPS_TEXT"};
        for (int i = 0; i < int(std::size(listFields)); ++i) m_at[i] = m_list->FieldIndex(QString::fromLatin1(listFields[i]));
        // The walk moves the list's current row, so the row is put back afterwards.
        const int saved = m_list->Row();
        TarifListWalk walk(*m_list);
        for (int r = 0; r < m_list->RowCount(); ++r) {
            m_list->SetRow(r);
            const TarifListWalk::Step step = walk.Next();
            if (!step.dataRow) continue;
            // a sub-department that follows its parent in the same group gets its group
            // caption too: on paper a department never starts without one
            if (step.opensGroup || step.afterHeader) m_lines.push_back({r, 0, 0, 0});
            // Then comes the row's name line (kind 1) or continuation line (kind 2).
            m_lines.push_back({r, uint8_t(step.nameLine ? 1 : 2), 0, 0});
            m_allowances.Cells(*m_list, m_comp, m_stim);
            // There is at least one pay line even without allowances. With three compensating
            // allowances and one stimulating, n = 3: a pay line at index 0 and kind-4 lines at 1
            // and 2, with the last one flagged.
            const size_t n = std::max<size_t>({1, m_comp.size(), m_stim.size()});
            for (size_t i = 0; i < n; ++i) m_lines.push_back({r, uint8_t(i == 0 ? 3 : 4), uint8_t(i + 1 == n), uint16_t(i)});
        }
        m_list->SetRow(saved);
        // m_comp and m_stim now hold the cells of the last walked row; -1 makes the first
        // allowance read recompute them.
        m_cellsRow = -1;
    }

    QString Name() const override { return QString::fromLatin1(TarifSet::Lines); }
    QStringList FieldNames() const override { return m_fields; }
    int RowCount() const override { return int(m_lines.size()); }
    void SetRow(int row) override { m_row = row; }
    int Row() const override { return m_row; }
    using ReportDataSource::FieldValue;

    // LINE_KIND and LINE_LAST come from the line alone. Every other field moves the list to the
    // line's row for the read and then back. A field that does not belong to the line's kind is
    // null, e.g. EMPS_RATE outside the pay line.
    Value FieldValue(int field) const override
    {
        if (m_row < 0 || m_row >= int(m_lines.size())) return Value();
        const Line &l = m_lines[size_t(m_row)];
        switch (field) {
        case LineKind: return Value(int(l.kind));
        case LineLast: return Value(int(l.last));
        default: break;
        }
        // the list's own current row belongs to the band that walks it
        struct AtRow {
            ReportDataSource *list;
            int saved;
            AtRow(ReportDataSource *source, int row) : list(source), saved(source->Row()) { list->SetRow(row); }
            ~AtRow() { list->SetRow(saved); }
        } at(m_list, l.listRow);
        auto list = [&](int i) { return m_at[i] >= 0 ? m_list->FieldValue(m_at[i]) : Value(); };
        const bool pay = l.kind == 3;
        switch (field) {
        case EmpsId: return list(0);
        case StfId: return list(1);
        case TextA:
            // TEXT_A is the group caption on kind 0 and the name text on kind 1.
            if (l.kind == 0) return list(2);
            return l.kind == 1 ? Value(TarifNameLineText(*m_list)) : Value();
        case TextE: return l.kind == 1 || l.kind == 2 ? Value(TarifProfessionLineText(*m_list, l.kind == 1)) : Value();
        case EmpsRate: return pay ? list(3) : Value();
        case EmpsRateCountry: return pay ? list(4) : Value();
        case ShareText: return pay ? Value(TarifShareCellText(*m_list)) : Value();
        case Itog1: return pay ? list(5) : Value();
        case Itog8: return pay ? list(6) : Value();
        case EmpsText: return pay ? list(7) : Value();
        default: break;
        }
        // Allowance fields exist only on pay lines and further allowance lines.
        if (field < CompName || field >= FieldCount || l.kind < 3) return Value();
        // Consecutive lines of one list row reuse the same cells; they are mutable because reading
        // is const.
        if (m_cellsRow != l.listRow) {
            m_allowances.Cells(*m_list, m_comp, m_stim);
            m_cellsRow = l.listRow;
        }
        const bool comp = field < StimName;
        const std::vector<TarifAllowanceCell> &cells = comp ? m_comp : m_stim;
        // The two sides differ in length: on a row with three compensating allowances and one
        // stimulating, STIM_NAME at index 1 is null.
        if (l.index >= cells.size()) return Value();
        const TarifAllowanceCell &c = cells[l.index];
        // Within each triple, 0 is the name, 1 the percent and 2 the sum; StimName - CompName = 3
        // maps back to 0.
        switch ((field - CompName) % 3) {
        case 0: return Value(c.name);
        case 1: return c.percent;
        default: return c.amount;
        }
    }

private:
    struct Line {
        int listRow;
        uint8_t kind;   // 0 group caption, 1 name, 2 continuation, 3 pay, 4 further allowances
        uint8_t last;   // the last line of the row
        uint16_t index; // the allowance beside it
    };
    ReportDataSource *m_list;
    TarifRowAllowances m_allowances;
    QStringList m_fields;
    int m_at[8];
    std::vector<Line> m_lines;
    int m_row = 0;
    mutable std::vector<TarifAllowanceCell> m_comp, m_stim;  // of the list row m_cellsRow
    mutable int m_cellsRow = -1;
};

// Built from out itself, so it sees the sets already added.
void AddLines(ReportDataSet &out)
{
    out.Add(std::make_unique<TarifLinesSource>(out));
}
} // namespace

// The lines source goes last because it reads the List set from out.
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
    // A missing or non-positive assignment is rejected before any query.
    if (p.empsId <= 0) throw std::invalid_argument("Не указано назначение сотрудника (--emps-id)");
    AddTarifCardSources(BuildTarifCard(tr, {p.organisationKey, p.organisationName, p.date, p.empsId}), out);
}

void RegisterTarifReports(ReportRegistry &r)
{
    // Each entry pairs a key, caption and template name with its builder and with a sheet writer
    // that ignores the params.
    r.Register({"tarif", QStringLiteral("Организационно-штатные (тарификационные) списки"), "TarifList_New",
                BuildTarifListReport, [](const ReportDataSet &d, const ReportParams &, SheetWriter &s) { WriteTarifListSheet(d, s); }});
    r.Register({"card", QStringLiteral("Тарификационная карточка сотрудника"), "EmpListCard", BuildTarifCardReport,
                [](const ReportDataSet &d, const ReportParams &, SheetWriter &s) { WriteTarifCardSheet(d, s); }});
}

QString TarifListFileBaseName(int formNumber)
{
    // Form 0 is the summary form; any other number is printed as given.
    return formNumber == 0 ? QStringLiteral("Тарификационный список, сводная форма")
                           : QStringLiteral("Тарификационный список, форма %1").arg(formNumber);
}

QString TarifCardFileBaseName(const ReportDataSet &cardData)
{
    QString name;
    // The name comes from the card's first row: the three name parts, trimmed and joined by single
    // blanks, with empty parts skipped. With no card row or no name, the generic title stands
    // alone.
    if (ReportDataSource *card = cardData.Find(QString::fromLatin1(TarifSet::Card)); card && card->RowCount() > 0) {
        card->SetRow(0);
        for (const char *field : {"EMP_FNAME", "EMP_NNAME", "EMP_SNAME"}) {
            const QString part = card->FieldValue(QString::fromLatin1(field)).toString().trimmed();
            if (!part.isEmpty()) name += (name.isEmpty() ? QString() : QStringLiteral(" ")) + part;
        }
    }
    return name.isEmpty() ? QStringLiteral("Тарификационная карточка") : QStringLiteral("Тарификационная карточка, ") + name;
}
