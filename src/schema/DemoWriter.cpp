/*
 * Writes one demonstration organisation into the database: each method binds one row's values to
 * an INSERT prepared once in the constructor, executes it, and for most tables returns the new key
 * so later rows can refer to it. Keys come from KeySource, which reserves them from a generator in
 * blocks, so most rows need no extra generator call. Parents must be written first: departments
 * and professions before assignments and staff rows, employees before their assignments, breaks
 * and allowances, and an assignment before its allowances. Every statement runs in the one
 * transaction given to the constructor.
 */
#include "schema/DemoWriter.h"

namespace demo {

// Hands out keys one by one from the current block and fetches a new block only when the block is
// used up.
int KeySource::Take()
{
    // The initial state (next 1, last 0) counts as an exhausted block, so the first call always
    // fetches.
    if (m_next > m_last) {
        // The value the generator returns is taken as the last key of a block of m_block keys. For
        // example, with a block of 100 and a returned 300, keys 201 through 300 are handed out
        // before the next fetch.
        m_last = NextGeneratorValue(m_tr, m_generator, m_block);
        m_next = m_last - m_block + 1;
    }
    // The key is consumed even if the insert that uses it later fails, so keys can have gaps.
    return int(m_next++);
}

namespace {
// Boolean columns are stored as 1 or 0.
Value Flag(bool b) { return Value(b ? 1 : 0); }
// An empty string becomes a null column instead of an empty text.
Value TextOrNull(const QString &s) { return s.isEmpty() ? Value() : Value(s); }
}

// Department keys are reserved at most 64 at a time. The small reference tables take one key per
// fetch, and only the bulk tables use the full block. Constructing a KeySource only stores its
// arguments; the generators are first called by Take.
DemoWriter::DemoWriter(Transaction &tr, int block)
    : m_tr(tr),
      m_depKeys(tr, "GEN_DEPARTMENT", std::min(block, 64)), m_tpsKeys(tr, "GEN_TYPESTAGE", 1),
      m_stageKeys(tr, "GEN_STAGE", 1), m_profKeys(tr, "GEN_PROFESSION", 1),
      m_empKeys(tr, "GEN_EMPLIST", block), m_empsKeys(tr, "GEN_EMPSTAFF", block),
      m_breakKeys(tr, "GEN_EMPSPEC", block), m_staffKeys(tr, "GEN_STAFF", block), m_comKeys(tr, "GEN_COMMISSION", 1)
{
    // Each statement is prepared here once and reused for every row of its table. Each method
    // below sets all of a statement's parameters on every call.
    m_dep = std::make_unique<Statement>(tr,
        "INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_KOD, DEP_DEF, DEP_DEF_FULL, DEP_ID_INTERNAL) "
        "VALUES (:DEP_ID, :DEP_PARENT, :DEP_KOD, :DEP_DEF, :DEP_DEF_FULL, :DEP_ID_INTERNAL)");
    m_tps = std::make_unique<Statement>(tr,
        "INSERT INTO TYPESTAGE (TPS_ID, TPS_DEF, DEP_ID_INTERNAL) VALUES (:TPS_ID, :TPS_DEF, :DEP_ID_INTERNAL)");
    m_stage = std::make_unique<Statement>(tr,
        "INSERT INTO STAGE (STG_ID, TPS_ID, STG_BEGIN, STG_END, STG_PERCENT) "
        "VALUES (:STG_ID, :TPS_ID, :STG_BEGIN, :STG_END, :STG_PERCENT)");
    m_prof = std::make_unique<Statement>(tr,
        "INSERT INTO PROFESSION (PROF_ID, DEP_ID_INTERNAL, PROF_COD, PROF_DEF, PROF_DEF_FULL, PKG_ID, "
        "TPS_ID_ORDINARY, TPS_ID_SPECIAL, PROF_DEF_M, PROF_DEF_W) VALUES (:PROF_ID, :DEP_ID_INTERNAL, :PROF_COD, "
        ":PROF_DEF, :PROF_DEF_FULL, :PKG_ID, :TPS_ID_ORDINARY, :TPS_ID_SPECIAL, :PROF_DEF_M, :PROF_DEF_W)");
    m_emp = std::make_unique<Statement>(tr,
        "INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME, EMP_NNAME, EMP_SNAME, EMP_DSTAGE, "
        "EMP_DSPECSTAG, EMP_SEX) VALUES (:EMP_ID, :DEP_ID_INTERNAL, :EMP_TAB, :EMP_FNAME, :EMP_NNAME, :EMP_SNAME, "
        ":EMP_DSTAGE, :EMP_DSPECSTAG, :EMP_SEX)");
    m_emps = std::make_unique<Statement>(tr,
        "INSERT INTO EMPSTAF (EMPS_ID, EMP_ID, DEP_ID, PROF_ID, QUAL_ID, QUAC_ID, EMPS_TCAT, EMPS_ETKS, EMPS_RATE, "
        "EMPS_QUANTRATE, EMPS_PERCDED, EMPS_STAGE, EMPS_SPECSTAG, EMPS_GRADE_COUNTRY, EMPS_BASIC, EMPS_TEXT, "
        "EMPS_DADM, EMPS_DDISM, EMPS_DQUAC, EMPS_COEFF_BOFFIN, EMPS_BOFFIN, EMPS_COEFF_RANK, EMPS_COEFF_EMPS, "
        "EMPS_GRADE_RATE, EMPS_GRADE_BAD, EMPS_GRADE_RATE2, EMPS_GRADE_BAD2, EMPS_GRADE_OTHER, EMPS_GRADE_OTHER2) "
        "VALUES (:EMPS_ID, :EMP_ID, :DEP_ID, :PROF_ID, :QUAL_ID, :QUAC_ID, :EMPS_TCAT, :EMPS_ETKS, :EMPS_RATE, "
        ":EMPS_QUANTRATE, :EMPS_PERCDED, :EMPS_STAGE, :EMPS_SPECSTAG, :EMPS_GRADE_COUNTRY, :EMPS_BASIC, :EMPS_TEXT, "
        ":EMPS_DADM, :EMPS_DDISM, :EMPS_DQUAC, :EMPS_COEFF_BOFFIN, :EMPS_BOFFIN, :EMPS_COEFF_RANK, :EMPS_COEFF_EMPS, "
        ":EMPS_GRADE_RATE, :EMPS_GRADE_BAD, :EMPS_GRADE_RATE2, :EMPS_GRADE_BAD2, :EMPS_GRADE_OTHER, :EMPS_GRADE_OTHER2)");
    m_break = std::make_unique<Statement>(tr,
        "INSERT INTO EMPSPEC (EMPSS_ID, EMP_ID, EMPSS_BEGIN, EMPSS_END, EMPSS_STG_TYPE) "
        "VALUES (:EMPSS_ID, :EMP_ID, :EMPSS_BEGIN, :EMPSS_END, :EMPSS_STG_TYPE)");
    m_empsStim = std::make_unique<Statement>(tr,
        "INSERT INTO EMPSSTIMULATE (EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT, STIM_SUM) "
        "VALUES (:EMP_ID, :EMPS_ID, :STIM_ID, :STIM_PERCENT, :STIM_SUM)");
    m_staff = std::make_unique<Statement>(tr,
        "INSERT INTO STAFF (STF_ID, DEP_ID_INTERNAL, DEP_ID, PROF_ID, STF_VACANCY, STF_RATE_BEGIN, STF_RATE_BEGIN2, "
        "STF_RATE_BEGIN3, STF_RATE_BEGIN4, STF_RATE_END, STF_RATE_AVERAGE, STF_PERCENT_BAD, STF_PERCENT_STAG, "
        "STF_COUNTRY) VALUES (:STF_ID, :DEP_ID_INTERNAL, :DEP_ID, :PROF_ID, :STF_VACANCY, :STF_RATE_BEGIN, "
        ":STF_RATE_BEGIN2, :STF_RATE_BEGIN3, :STF_RATE_BEGIN4, :STF_RATE_END, :STF_RATE_AVERAGE, :STF_PERCENT_BAD, "
        ":STF_PERCENT_STAG, :STF_COUNTRY)");
    m_staffStim = std::make_unique<Statement>(tr,
        "INSERT INTO STAFFSTIMULATE (STF_ID, STIM_ID, STIM_PERCENT, STIM_SUM) "
        "VALUES (:STF_ID, :STIM_ID, :STIM_PERCENT, :STIM_SUM)");
    m_com = std::make_unique<Statement>(tr,
        "INSERT INTO COMISSION (COM_ID, DEP_ID_INTERNAL, COM_KOD, COM_POST, COM_FIO) "
        "VALUES (:COM_ID, :DEP_ID_INTERNAL, :COM_KOD, :COM_POST, :COM_FIO)");
}

DemoWriter::~DemoWriter() = default;

// Returns the new department key, which callers pass as the parent of sub-departments and as
// DEP_ID of assignments and staff rows.
int DemoWriter::Department(int org, int parent, const QString &kod, const QString &def, const QString &full)
{
    const int id = m_depKeys.Take();
    // An empty code is stored as null, and an empty full name falls back to the short name.
    m_dep->Set("DEP_ID", id).Set("DEP_PARENT", parent).Set("DEP_KOD", TextOrNull(kod)).Set("DEP_DEF", def)
        .Set("DEP_DEF_FULL", full.isEmpty() ? def : full).Set("DEP_ID_INTERNAL", org);
    m_dep->Execute();
    return id;
}

int DemoWriter::TypeStage(int org, const QString &def)
{
    const int id = m_tpsKeys.Take();
    m_tps->Set("TPS_ID", id).Set("TPS_DEF", def).Set("DEP_ID_INTERNAL", org);
    m_tps->Execute();
    return id;
}

// Stage rows are never referred to by key, so nothing is returned.
void DemoWriter::Stage(int tpsId, int begin, int end, double percent)
{
    m_stage->Set("STG_ID", m_stageKeys.Take()).Set("TPS_ID", tpsId).Set("STG_BEGIN", begin).Set("STG_END", end)
        .Set("STG_PERCENT", percent);
    m_stage->Execute();
}

// The two stage-type keys are passed through as given, so a caller can leave either one null.
int DemoWriter::Profession(int org, int code, const QString &def, const QString &full, int pkgId,
                           const Value &tpsOrdinary, const Value &tpsSpecial, const QString &male, const QString &female)
{
    const int id = m_profKeys.Take();
    m_prof->Set("PROF_ID", id).Set("DEP_ID_INTERNAL", org).Set("PROF_COD", code).Set("PROF_DEF", def)
        .Set("PROF_DEF_FULL", full).Set("PKG_ID", pkgId).Set("TPS_ID_ORDINARY", tpsOrdinary)
        .Set("TPS_ID_SPECIAL", tpsSpecial).Set("PROF_DEF_M", male).Set("PROF_DEF_W", female);
    m_prof->Execute();
    return id;
}

// The returned employee key is needed by Assignment, Break and AssignmentAllowance.
int DemoWriter::Employee(int org, int tab, const QString &fname, const QString &nname, const QString &sname,
                         const QDate &dstage, const QDate &dspec, int sex)
{
    const int id = m_empKeys.Take();
    m_emp->Set("EMP_ID", id).Set("DEP_ID_INTERNAL", org).Set("EMP_TAB", tab).Set("EMP_FNAME", fname)
        .Set("EMP_NNAME", nname).Set("EMP_SNAME", sname).Set("EMP_DSTAGE", dstage).Set("EMP_DSPECSTAG", dspec)
        .Set("EMP_SEX", sex);
    m_emp->Execute();
    return id;
}

// The row maps column by column; only the three flags and the two texts are converted (Flag,
// TextOrNull). The grade and coefficient values are bound exactly as they are in the row.
int DemoWriter::Assignment(const AssignmentRow &r)
{
    const int id = m_empsKeys.Take();
    m_emps->Set("EMPS_ID", id).Set("EMP_ID", r.empId).Set("DEP_ID", r.depId).Set("PROF_ID", r.profId)
        .Set("QUAL_ID", r.qualId).Set("QUAC_ID", r.quacId).Set("EMPS_TCAT", TextOrNull(r.tcat)).Set("EMPS_ETKS", r.etks)
        .Set("EMPS_RATE", r.rate).Set("EMPS_QUANTRATE", r.quantRate).Set("EMPS_PERCDED", r.percDed)
        .Set("EMPS_STAGE", Flag(r.stage)).Set("EMPS_SPECSTAG", Flag(r.specStage))
        .Set("EMPS_GRADE_COUNTRY", Flag(r.country)).Set("EMPS_BASIC", r.basic).Set("EMPS_TEXT", TextOrNull(r.text))
        .Set("EMPS_DADM", r.dadm).Set("EMPS_DDISM", r.ddism).Set("EMPS_DQUAC", r.dquac)
        .Set("EMPS_COEFF_BOFFIN", r.coeffBoffin).Set("EMPS_BOFFIN", r.boffin).Set("EMPS_COEFF_RANK", r.coeffRank)
        .Set("EMPS_COEFF_EMPS", r.coeffEmps).Set("EMPS_GRADE_RATE", r.gradeRate).Set("EMPS_GRADE_BAD", r.gradeBad)
        .Set("EMPS_GRADE_RATE2", r.gradeRate2).Set("EMPS_GRADE_BAD2", r.gradeBad2)
        .Set("EMPS_GRADE_OTHER", r.gradeOther).Set("EMPS_GRADE_OTHER2", r.gradeOther2);
    m_emps->Execute();
    return id;
}

// `kind` is stored as the break's stage type.
void DemoWriter::Break(int empId, const QDate &begin, const QDate &end, int kind)
{
    m_break->Set("EMPSS_ID", m_breakKeys.Take()).Set("EMP_ID", empId).Set("EMPSS_BEGIN", begin)
        .Set("EMPSS_END", end).Set("EMPSS_STG_TYPE", kind);
    m_break->Execute();
}

// No key is set here: EMPSSTIMULATE rows take theirs from the database. The allowance refers to
// both the employee and that employee's assignment.
void DemoWriter::AssignmentAllowance(int empId, int empsId, int stimId, const Value &percent, const Value &sum)
{
    m_empsStim->Set("EMP_ID", empId).Set("EMPS_ID", empsId).Set("STIM_ID", stimId).Set("STIM_PERCENT", percent)
        .Set("STIM_SUM", sum);
    m_empsStim->Execute();
}

// levels[0] to levels[3] fill the four begin columns, and levels[4] fills STF_RATE_END.
int DemoWriter::Staff(const StaffRow &r)
{
    const int id = m_staffKeys.Take();
    m_staff->Set("STF_ID", id).Set("DEP_ID_INTERNAL", r.org).Set("DEP_ID", r.depId).Set("PROF_ID", r.profId)
        .Set("STF_VACANCY", r.vacancy).Set("STF_RATE_BEGIN", r.levels[0]).Set("STF_RATE_BEGIN2", r.levels[1])
        .Set("STF_RATE_BEGIN3", r.levels[2]).Set("STF_RATE_BEGIN4", r.levels[3]).Set("STF_RATE_END", r.levels[4])
        .Set("STF_RATE_AVERAGE", r.average).Set("STF_PERCENT_BAD", r.percentBad)
        .Set("STF_PERCENT_STAG", r.percentStage).Set("STF_COUNTRY", Flag(r.country));
    m_staff->Execute();
    return id;
}

// As with assignment allowances, the row's own key is left to the database.
void DemoWriter::StaffAllowance(int stfId, int stimId, const Value &percent, const Value &sum)
{
    m_staffStim->Set("STF_ID", stfId).Set("STIM_ID", stimId).Set("STIM_PERCENT", percent).Set("STIM_SUM", sum);
    m_staffStim->Execute();
}

// The member key is taken inline because callers never need it.
void DemoWriter::CommissionMember(int org, int kod, const QString &post, const QString &fio)
{
    m_com->Set("COM_ID", m_comKeys.Take()).Set("DEP_ID_INTERNAL", org).Set("COM_KOD", kod).Set("COM_POST", post)
        .Set("COM_FIO", fio);
    m_com->Execute();
}

} // namespace demo
