#pragma once
// The personnel lists of the card index, built without a window: database + parameters ->
// staging tables (the heading record and the rows). Nothing is written to the database.
//
//  - the seniority list: every assignment current on the date, with the ordinary and the
//    special seniority as text, by tarification list and the card index's sort;
//  - the transition to the next seniority group: who moves into a higher group within a period;
//  - the employees by post: the assignments current on the date in a department's branch (or
//    the whole organisation), in the card index's order;
//  - the list by filter: a copy of the rows the card index's grid shows.
//
// Seniority goes through the batch tariff source: breaks, professions and groups of the
// organisation are read once, so the number of statements does not grow with the staff.
#include "db/MemTable.h"
#include <QDate>
#include <QString>
#include <cstdint>
#include <memory>

class Transaction;

struct SeniorityListParams {
    int organisationKey = 0;
    QString organisationName;  // read from the organisation row when empty
    QDate date;                // the card index's date
    QString sortField;         // the card index's sort column (EMP_TAB, EMP_FNAME, ... QUAC_DEF)
};

struct SeniorityListData {
    std::shared_ptr<MemTable> corporate;  // DSetCorporate: DATE_BEGIN, DEP_DEF
    std::shared_ptr<MemTable> stage;      // DSetEmpStage, sorted by RATL_ID and the sort column
    int64_t statementCount = 0;
};

// Throws DbError, or std::invalid_argument for a missing date or organisation.
SeniorityListData BuildSeniorityList(Transaction &tr, const SeniorityListParams &params);
// The staging column the list sorts by after RATL_ID for a card index sort column: the column
// itself when the list carries it, else the personnel number.
QString SeniorityListSortColumn(const QString &cardIndexField);

struct NextGroupParams {
    int organisationKey = 0;
    QString organisationName;
    QDate periodBegin, periodEnd;
};

struct NextGroupData {
    std::shared_ptr<MemTable> corporate;  // DATE_BEGIN = period begin, DATE_END = period end
    std::shared_ptr<MemTable> nextStage;  // DSetNextStage, by EMP_TAB then TYPE_STAGE
    int64_t statementCount = 0;
};

NextGroupData BuildNextGroupList(Transaction &tr, const NextGroupParams &params);
// "Возникла ошибка при формировании списка перехода в следующую стажевую группу " + the error.
QString NextGroupErrorText(const QString &error);
// The dates the period window accepts.
inline QDate PeriodFirstDate() { return QDate(1900, 1, 1); }
inline QDate PeriodLastDate() { return QDate(2100, 12, 31); }

namespace SeniorityText {
inline const char *const Ordinary = "Обычный";
inline const char *const Special = "Специальный";
}

struct EmpByPostParams {
    int organisationKey = 0;
    QString organisationName;
    QDate date;
    int64_t department = 0;    // the selected tree node; 0 or the organisation's node: everything
    QString departmentText;    // its tree text; read from the department when empty
    QString sortField;         // the card index's sort column
};

struct EmpListData {
    std::shared_ptr<MemTable> corporate;
    std::shared_ptr<MemTable> list;  // DSetEmpListRep or DSetEmpListQ
    int64_t statementCount = 0;
};

// "Список сотрудников по должностям". Throws std::invalid_argument for a department outside
// the organisation.
EmpListData BuildEmpByPostList(Transaction &tr, const EmpByPostParams &params);
// The ORDER BY of that list for a card index sort column (a fixed text per column; anything
// else sorts by the personnel number), then main jobs first.
QString EmpByPostOrder(const QString &cardIndexField);

// "Список по фильтру": the rows `grid` shows (its filter and order), with the fields of
// DSetEmpListQ; the heading record with the date and the organisation's name.
EmpListData BuildEmpFilterList(const MemTable &grid, const QDate &date, const QString &organisationName);
