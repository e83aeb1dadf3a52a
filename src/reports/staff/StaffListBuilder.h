#pragma once
// The staff schedule against the post assignments current on a date: who holds each position
// ("Список сотрудников"), the rates by the schedule, held and vacant per department and
// profession ("Вакансии по штатному") and per profession for the whole organisation ("Вакансии
// по профессиям"). Pure: database + parameters -> staging tables, a fixed number of statements.
#include "db/MemTable.h"
#include <QDate>
#include <QString>
#include <cstdint>
#include <memory>

class Transaction;

enum class StaffListKind { Employees, VacanciesByStaff, VacanciesByProfession };

struct StaffListParams {
    int organisationKey = 0;
    QDate date;  // assignments current on this date are held
    StaffListKind kind = StaffListKind::Employees;
};

struct StaffListData {
    // DSetStafEmpsList: DEP_ID, DEP_DEF, PROF_ID, EMPS_ID, EMP_ID, PROF_COD, PROF_DEF_FULL, EMP_TAB,
    // EMP_FNAME, EMP_NNAME, EMP_SNAME, EMPS_QUANTRATE (held), STF_VACANCY (by the schedule) and
    // STF_FREE, the vacancy: STF_VACANCY - EMPS_QUANTRATE, negative when more is held than approved.
    std::shared_ptr<MemTable> list;
    // The heading record, one row: DATE_BEGIN (the date), DEP_DEF (the organisation), TITLE (the
    // list's title).
    std::shared_ptr<MemTable> corporate;
    StaffListKind kind = StaffListKind::Employees;
    int64_t statementCount = 0;
};

// Throws DbError on database errors, std::invalid_argument for a missing organisation or date.
StaffListData BuildStaffList(Transaction &tr, const StaffListParams &params);

// The titles of the three lists, as their spreadsheets print them.
QString StaffListTitle(StaffListKind kind);
