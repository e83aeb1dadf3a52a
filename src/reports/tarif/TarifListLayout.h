#pragma once
// What the template's printed lines and the spreadsheet share: the allowances shown beside a
// list row (compensating on one side, seniority and stimulating on the other) and the walk that
// tells a name line from a continuation line and where a qualification group starts.
#include "db/Value.h"
#include <QString>
#include <unordered_map>
#include <vector>

class ReportDataSource;
class ReportDataSet;

// One allowance as printed beside a row: its name, percentage and amount.
struct TarifAllowanceCell {
    QString name;
    Value percent;  // NULL: none shown
    Value amount;
};

// The allowances of the list rows, indexed once by their owner.
class TarifRowAllowances {
public:
    explicit TarifRowAllowances(const ReportDataSet &data);

    // The compensating column and the stimulating column of a data row of the list (the current
    // row of `list`): the seniority first on the stimulating side, then the allowances.
    void Cells(const ReportDataSource &list, std::vector<TarifAllowanceCell> &compensating,
               std::vector<TarifAllowanceCell> &stimulating) const;

private:
    struct Index {
        const ReportDataSource *source = nullptr;
        std::unordered_map<int64_t, std::vector<int>> rows;
        int name = -1, percent = -1, amount = -1;
    };
    static Index Build(const ReportDataSource *source, const char *key);
    static void Append(const Index &index, int64_t key, std::vector<TarifAllowanceCell> &out);

    Index m_comp, m_stim, m_compV, m_stimV;
};

// The running state of the walk over the list rows in print order.
class TarifListWalk {
public:
    struct Step {
        bool dataRow = false;
        bool closesGroup = false;   // the running group had rows and ends before this row
        bool opensGroup = false;    // a data row starting a qualification group: its caption comes first
        bool nameLine = false;      // a data row starting a new person (or vacancy) line
        // the first data row after a department header: the printed list names its group
        // again under the header, though the running group goes on
        bool afterHeader = false;
    };
    explicit TarifListWalk(const ReportDataSource &list);
    // The step for the current row of the list; call once per row, in order.
    Step Next();
    // The closing of the group still running after the last row.
    bool GroupOpen() const { return m_groupHasRows; }

private:
    const ReportDataSource &m_list;
    int m_dep, m_shapka, m_pkg, m_tab;
    bool m_groupActive = false, m_groupHasRows = false;
    bool m_headerSeen = false;
    Value m_groupPkg;
    bool m_named = false;
    Value m_nameTab, m_nameDep, m_namePkg;
};

// "Главный Иван Иванович" after the personnel number, or "    Вакансии " for a vacancy.
QString TarifNameLineText(const ReportDataSource &list);
// Profession, qualification level and category, three blanks apart.
QString TarifProfessionLineText(const ReportDataSource &list, bool withCategory);
// "0.5(О)" or "1(С)": the share and main or second job; empty for no share.
QString TarifShareCellText(const ReportDataSource &list);
