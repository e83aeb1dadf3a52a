/*
 * Formats the parts of each list row that the template's printed lines and the spreadsheet both
 * use. TarifRowAllowances scans each allowance data set once and indexes its row numbers by owner
 * key. Cells then looks up the current list row by that key. TarifListWalk is fed every list row
 * in print order and keeps running state that marks where qualification groups open and close and
 * where name lines start. The text helpers format single cells from the list's current row. Code
 * that moves a data source's cursor puts it back before returning.
 */
#include "reports/tarif/TarifListLayout.h"
#include "reports/engine/DisplayFormat.h"
#include "reports/engine/ReportDataSource.h"
#include "reports/tarif/TarifReports.h"
#include "reports/tarif/TarifText.h"

namespace {
// Two nulls count as equal and a null never equals a value, so a row with a null PKG_ID or EMP_TAB
// can still match the previous row.
bool Same(const Value &a, const Value &b)
{
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    return Value::Compare(a, b) == 0;
}

int Field(const ReportDataSource &s, const char *name) { return s.FieldIndex(QString::fromLatin1(name)); }
}

TarifRowAllowances::Index TarifRowAllowances::Build(const ReportDataSource *source, const char *key)
{
    Index index;
    index.source = source;
    // A missing data set leaves the source null and the map empty, so Append returns before it
    // dereferences the source.
    if (!source) return index;
    // Reading rows needs the cursor moved, so constness is cast away; the saved row is restored
    // after the loop so the caller's position is unchanged.
    auto &s = const_cast<ReportDataSource &>(*source);
    const int keyField = Field(s, key);
    index.name = Field(s, "STIM_NAME");
    index.percent = Field(s, "STIM_PERCENT");
    index.amount = Field(s, "STIM_AMOUNT");
    const int saved = s.Row();
    for (int r = 0; r < s.RowCount(); ++r) {
        s.SetRow(r);
        const Value k = s.FieldValue(keyField);
        // Rows with a null key are skipped, and rows sharing a key keep their data set order,
        // which is the order they are printed in.
        if (!k.isNull()) index.rows[k.toInt64()].push_back(r);
    }
    s.SetRow(saved);
    return index;
}

TarifRowAllowances::TarifRowAllowances(const ReportDataSet &data)
    : m_comp(Build(data.Find(TarifSet::Compensate), "EMPS_ID")),
      m_stim(Build(data.Find(TarifSet::Stimulate), "EMPS_ID")),
      m_compV(Build(data.Find(TarifSet::CompensateV), "STF_ID")),
      m_stimV(Build(data.Find(TarifSet::StimulateV), "STF_ID"))
{
}

void TarifRowAllowances::Append(const Index &index, int64_t key, std::vector<TarifAllowanceCell> &out)
{
    auto it = index.rows.find(key);
    if (it == index.rows.end()) return;
    auto &s = const_cast<ReportDataSource &>(*index.source);
    const int saved = s.Row();
    for (int r : it->second) {
        s.SetRow(r);
        out.push_back({s.FieldValue(index.name).toString(), s.FieldValue(index.percent), s.FieldValue(index.amount)});
    }
    s.SetRow(saved);
}

void TarifRowAllowances::Cells(const ReportDataSource &list, std::vector<TarifAllowanceCell> &compensating,
                               std::vector<TarifAllowanceCell> &stimulating) const
{
    compensating.clear();
    stimulating.clear();
    const Value stf = list.FieldValue(QStringLiteral("STF_ID"));
    // A row with STF_ID is a vacancy and is looked up by STF_ID in the vacancy indexes; any other
    // row is looked up by EMPS_ID.
    const bool vacancy = !stf.isNull();
    const int64_t key = vacancy ? stf.toInt64() : list.FieldValue(QStringLiteral("EMPS_ID")).toInt64();
    Append(vacancy ? m_compV : m_comp, key, compensating);

    const QString srage = list.FieldValue(QStringLiteral("SRAGE_TEXT")).toString();
    const Value sum = list.FieldValue(QStringLiteral("E_SUM_STAGE"));
    // With E_SUM_STAGE null or zero there is no supplement, so an assignment with a seniority text
    // gets a cell with null percent and amount, and a vacancy gets no cell.
    const bool hasSum = !sum.isNull() && !IsZeroValue(sum);
    // an assignment shows its seniority text even without a supplement; a vacancy only a supplement
    if (hasSum || (!vacancy && !srage.isEmpty()))
        stimulating.push_back({srage, hasSum ? list.FieldValue(QStringLiteral("E_PERCENT_STAGE")) : Value(),
                               hasSum ? sum : Value()});
    Append(vacancy ? m_stimV : m_stim, key, stimulating);
}

TarifListWalk::TarifListWalk(const ReportDataSource &list)
    : m_list(list), m_dep(Field(list, "DEP_ID")), m_shapka(Field(list, "DEP_SHAPKA")), m_pkg(Field(list, "PKG_ID")),
      m_tab(Field(list, "EMP_TAB"))
{
}

TarifListWalk::Step TarifListWalk::Next()
{
    Step step;
    const Value dep = m_list.FieldValue(m_dep);
    // A DEP_ID that is null or 0 marks a header or subtotal row, which only updates the running
    // state.
    step.dataRow = !dep.isNull() && dep.toInt64() != 0;
    if (!step.dataRow) {
        // a header keeps the running group; a subtotal ends it
        if (m_list.FieldValue(m_shapka).toInt64() != 1) {
            step.closesGroup = m_groupHasRows;
            m_groupActive = m_groupHasRows = false;
            m_groupPkg = Value();
        } else {
            m_headerSeen = true;
        }
        return step;
    }
    step.afterHeader = m_headerSeen;
    m_headerSeen = false;
    const Value pkg = m_list.FieldValue(m_pkg);
    // For PKG_ID rows 5, 5, 7, the first row only opens a group, the second does nothing, and the
    // third closes group 5 and opens group 7.
    if (!m_groupActive || !Same(pkg, m_groupPkg)) {
        step.closesGroup = m_groupHasRows;
        step.opensGroup = true;
        m_groupActive = true;
        m_groupPkg = pkg;
    }
    m_groupHasRows = true;
    const Value tab = m_list.FieldValue(m_tab);
    // The name state is not cleared by headers or subtotals, and null EMP_TAB values match, so
    // consecutive vacancies in one department and group share a name line.
    step.nameLine = !(m_named && Same(tab, m_nameTab) && Same(dep, m_nameDep) && Same(pkg, m_namePkg));
    if (step.nameLine) {
        m_named = true;
        m_nameTab = tab;
        m_nameDep = dep;
        m_namePkg = pkg;
    }
    return step;
}

QString TarifNameLineText(const ReportDataSource &list)
{
    if (!list.FieldValue(QStringLiteral("STF_ID")).isNull())
        return QStringLiteral("    ") + QString::fromUtf8(TarifText::Vacancy);
    return list.FieldValue(QStringLiteral("EMP_TAB")).toString() + QStringLiteral("    ")
           + list.FieldValue(QStringLiteral("EMP_FNAME")).toString() + QLatin1Char(' ')
           + list.FieldValue(QStringLiteral("EMP_NNAME")).toString() + QLatin1Char(' ')
           + list.FieldValue(QStringLiteral("EMP_SNAME")).toString();
}

QString TarifProfessionLineText(const ReportDataSource &list, bool withCategory)
{
    QString s = list.FieldValue(QStringLiteral("PROF_DEF_FULL")).toString() + QStringLiteral("   ")
                + list.FieldValue(QStringLiteral("QUAL_DEF")).toString();
    if (withCategory) s += QStringLiteral("   ") + list.FieldValue(QStringLiteral("EMPS_TCAT")).toString();
    return s;
}

QString TarifShareCellText(const ReportDataSource &list)
{
    const double share = list.FieldValue(QStringLiteral("EMPS_QUANTRATE")).toDouble();
    // A zero share prints nothing; EMPS_BASIC 1 adds "(С)", and any other value adds "(О)".
    if (share == 0) return {};
    return TarifShareText(share) + (list.FieldValue(QStringLiteral("EMPS_BASIC")).toInt64() == 1 ? QStringLiteral("(С)")
                                                                                                 : QStringLiteral("(О)"));
}
