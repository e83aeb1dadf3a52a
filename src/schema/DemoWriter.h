#pragma once
// Inserts of the demonstration data through statements prepared once and reused; keys are taken
// from each table's generator in blocks, so a large organisation costs one round trip per row.
#include "db/Database.h"
#include <QDate>
#include <QString>
#include <memory>

namespace demo {

class KeySource {
public:
    KeySource(Transaction &tr, QString generator, int block) : m_tr(tr), m_generator(std::move(generator)), m_block(block) {}
    int Take();
private:
    Transaction &m_tr;
    QString m_generator;
    int m_block;
    int64_t m_next = 1, m_last = 0;
};

struct AssignmentRow {
    int empId = 0, depId = 0, profId = 0;
    Value qualId, quacId, etks;
    QString tcat, text;
    Money rate;
    double quantRate = 1;
    double percDed = 0;
    bool stage = false, specStage = false, country = false;
    int basic = 0;
    QDate dadm, ddism, dquac;
    // Allowances kept in the columns of the previous version (null unless set).
    Value coeffBoffin, boffin, coeffRank, coeffEmps, gradeRate, gradeBad, gradeRate2, gradeBad2, gradeOther, gradeOther2;
};

struct StaffRow {
    int org = 0, depId = 0, profId = 0;
    double vacancy = 0;
    Money levels[5];
    Money average;
    Value percentBad;
    double percentStage = 0;
    bool country = false;
};

class DemoWriter {
public:
    // Block: how many keys to reserve at a time from the generators of the bulk tables.
    DemoWriter(Transaction &tr, int block);
    ~DemoWriter();
    Transaction &Tr() { return m_tr; }

    int Department(int org, int parent, const QString &kod, const QString &def, const QString &full);
    int TypeStage(int org, const QString &def);
    void Stage(int tpsId, int begin, int end, double percent);
    int Profession(int org, int code, const QString &def, const QString &full, int pkgId,
                   const Value &tpsOrdinary, const Value &tpsSpecial, const QString &male, const QString &female);
    int Employee(int org, int tab, const QString &fname, const QString &nname, const QString &sname,
                 const QDate &dstage, const QDate &dspec, int sex);
    int Assignment(const AssignmentRow &row);
    void Break(int empId, const QDate &begin, const QDate &end, int kind);
    // Allowance rows get their keys from the database (before-insert triggers).
    void AssignmentAllowance(int empId, int empsId, int stimId, const Value &percent, const Value &sum);
    int Staff(const StaffRow &row);
    void StaffAllowance(int stfId, int stimId, const Value &percent, const Value &sum);
    void CommissionMember(int org, int kod, const QString &post, const QString &fio);

private:
    Transaction &m_tr;
    KeySource m_depKeys, m_tpsKeys, m_stageKeys, m_profKeys, m_empKeys, m_empsKeys, m_breakKeys, m_staffKeys, m_comKeys;
    std::unique_ptr<Statement> m_dep, m_tps, m_stage, m_prof, m_emp, m_emps, m_break, m_empsStim, m_staff, m_staffStim, m_com;
};

} // namespace demo
