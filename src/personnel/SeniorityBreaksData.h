#pragma once
// The seniority breaks of one employee, without any widget: periods that do not count towards
// ordinary or special seniority. Unlike the employee editor, every break is written and
// committed as soon as it is posted. The window ModifiEmpsSpec shows and drives it.
#include "db/DataSet.h"
#include <cstdint>

class SeniorityBreaksData {
public:
    SeniorityBreaksData(Transaction &read, Transaction &write, int64_t empId);

    // EMPSS_ID, EMP_ID, EMPSS_BEGIN, EMPSS_END, EMPSS_STG_TYPE and the kind's name STG_TYPE_NAME,
    // by kind, then begin.
    DataSet DSetEmpsSpec;
    // The kinds of seniority to choose from: STG_TYPE 1 "Обычный", 2 "Специальный".
    MemTable Kinds;

    void Open();
    void Close();
    int64_t EmployeeKey() const { return m_empId; }

    // "Вы действительно хотите удалить перерыв стажа с 01.03.2020 по 31.03.2020"; empty
    // without a row.
    QString DeleteQuestion() const;
    // Deletes the current break and commits.
    void DeleteCurrent();

private:
    Transaction &m_read;
    int64_t m_empId;
};
