/*
 * Fills a database with demonstration organisations inside one write transaction. GenerateDemoData
 * first makes sure the shared directories exist (qualification groups, levels and categories,
 * tariff grades, grade coefficients) and reads the payment codes, then builds either two hospitals
 * from fixed specifications or one large generated organisation. OrganisationBuilder turns an
 * OrgSpec into rows through DemoWriter in a fixed order: organisation, departments, seniority
 * scales and professions, positions, then people with their assignments, exceptions, breaks and
 * the commission. Each department, position and person is addressed by its index in the builder's
 * vectors, which grow in step with the rows written.
 */
#include "schema/DemoData.h"
#include "schema/DatabaseSchema.h"
#include "schema/DemoCatalog.h"
#include "schema/DemoRandom.h"
#include "schema/DemoWriter.h"
#include <algorithm>
#include <map>
#include <set>

namespace demo {
namespace {

// ---------------------------------------------------------------- shared directories

struct SharedKeys {
    // PKG_KOD of a qualification group to its PKG_ID, for the professions' group column.
    std::map<int, int> pkgByKod;
    std::vector<int> levels;      // QUAL_ID of levels 1..5
    std::vector<int> categories;  // QUAC_ID of highest, first, second
    // STIM_COD of a payment to its STIM_ID; allowance rows are written by code and translated
    // through this map.
    std::map<int, int> stimByCod;
};

// Every payment code the builder uses must be present in STIMULATE; a missing one stops the whole
// generation with a DbError naming the code.
int StimId(const SharedKeys &keys, int cod)
{
    auto it = keys.stimByCod.find(cod);
    if (it == keys.stimByCod.end())
        throw DbError(QStringLiteral("В справочнике выплат нет кода %1").arg(cod));
    return it->second;
}

// Adds what is missing, so that demonstration data can be added to a database that has them.
SharedKeys EnsureSharedDirectories(Transaction &tr)
{
    // Each directory row is looked up by its natural key first and inserted only when absent, so
    // running this again on the same database adds nothing twice.
    SharedKeys keys;
    for (const PkgSpec &g : QualificationGroups()) {
        // MIN picks the lowest key when a code occurs more than once, so repeated runs always
        // resolve to the same row.
        Value id = QueryValue(tr, "SELECT MIN(PKG_ID) FROM PKG WHERE PKG_KOD = :K", {{"K", g.kod}});
        if (id.isNull()) {
            id = Value(NextGeneratorValue(tr, "GEN_PKG"));
            ExecSql(tr, "INSERT INTO PKG (PKG_ID, RATL_ID, PKG_KOD, PKG_DEF_FULL, PKG_DEF_SHORT) "
                        "VALUES (:PKG_ID, :RATL_ID, :PKG_KOD, :PKG_DEF_FULL, :PKG_DEF_SHORT)",
                    {{"PKG_ID", id}, {"RATL_ID", g.ratl}, {"PKG_KOD", g.kod}, {"PKG_DEF_FULL", g.full},
                     {"PKG_DEF_SHORT", g.shortName}});
        }
        keys.pkgByKod[g.kod] = id.toInt();
    }
    // Levels are matched by their position in QualificationLevels(): the first name gets QUAL_KOD
    // 1, the fifth QUAL_KOD 5; keys.levels keeps that order so index 0 means level 1.
    int kod = 1;
    for (const char *name : QualificationLevels()) {
        Value id = QueryValue(tr, "SELECT MIN(QUAL_ID) FROM QUALIFICLEVEL WHERE QUAL_KOD = :K", {{"K", kod}});
        if (id.isNull()) {
            id = Value(NextGeneratorValue(tr, "GEN_QUALIFICLEVEL", 10));
            ExecSql(tr, "INSERT INTO QUALIFICLEVEL (QUAL_ID, QUAL_KOD, QUAL_DEF) VALUES (:ID, :K, :D)",
                    {{"ID", id}, {"K", kod}, {"D", name}});
        }
        keys.levels.push_back(id.toInt());
        ++kod;
    }
    for (const char *name : QualificationCategories()) {
        // Categories have no code and are matched by their text; keys.categories keeps the
        // catalogue's order of highest, first, second.
        Value id = QueryValue(tr, "SELECT MIN(QUAC_ID) FROM QUALIFICCAT WHERE QUAC_DEF = :D", {{"D", name}});
        if (id.isNull()) {
            id = Value(NextGeneratorValue(tr, "GEN_QUALIFICCAT", 10));
            ExecSql(tr, "INSERT INTO QUALIFICCAT (QUAC_ID, QUAC_DEF) VALUES (:ID, :D)", {{"ID", id}, {"D", name}});
        }
        keys.categories.push_back(id.toInt());
    }
    // Grades of the unified handbook: each about 8 % above the one before, in whole tens of roubles.
    int64_t sum = 19500;
    // The sum advances on every grade, even those already present, so a grade gets the same amount
    // whichever grades were missing.
    for (int grade = 1; grade <= 18; ++grade) {
        if (QueryValue(tr, "SELECT COUNT(*) FROM ETKS WHERE ETK_GRADE = :G", {{"G", grade}}).toInt() == 0)
            ExecSql(tr, "INSERT INTO ETKS (ETK_ID, ETK_GRADE, ETK_SUM) VALUES (:ID, :G, :S)",
                    {{"ID", Value(NextGeneratorValue(tr, "GEN_ETKS"))}, {"G", grade}, {"S", Money::FromUnits(sum)}});
        // Rounds to the nearest ten: 19500 * 108 / 100 = 21060, then (21060 + 5) / 10 * 10 = 21060
        // for grade 2; next 21060 * 108 / 100 = 22744, giving 22740 for grade 3.
        sum = (sum * 108 / 100 + 5) / 10 * 10;
    }
    // Only grades 1 to 3 get a coefficient row; a grade already present in GRADECOEFF is left as
    // it is.
    const struct { int grade; double coeff; int sum; } coeffs[] = {{1, 1.25, 3000}, {2, 1.15, 2000}, {3, 1.075, 1000}};
    for (const auto &c : coeffs)
        if (QueryValue(tr, "SELECT COUNT(*) FROM GRADECOEFF WHERE GRD_GRADE = :G", {{"G", c.grade}}).toInt() == 0)
            ExecSql(tr, "INSERT INTO GRADECOEFF (GRD_ID, GRD_GRADE, GRD_COEFF, GRD_SUM) VALUES (:ID, :G, :C, :S)",
                    {{"ID", Value(NextGeneratorValue(tr, "GEN_GRADECOEFF"))}, {"G", c.grade}, {"C", c.coeff},
                     {"S", Money::FromUnits(c.sum)}});
    // Ordered by STIM_ID and filled with emplace, so when a code occurs twice the row with the
    // lowest key wins.
    Statement st(tr, "SELECT STIM_COD, STIM_ID FROM STIMULATE ORDER BY STIM_ID");
    st.Open();
    while (st.Fetch())
        keys.stimByCod.emplace(st.Get(0).toInt(), st.Get(1).toInt());
    return keys;
}

// ---------------------------------------------------------------- an organisation

enum class Fill { Exact, Short, Over, LaterHire };

// One department as a specification; parent indices refer to earlier entries of the same list, so
// parents must come before their children.
struct DeptSpec {
    QString kod, def, full;
    int parent = -1;    // index of the parent department; -1: the organisation row
    int hazard = 0;     // 1 harmful work conditions, 2 especially harmful
    bool night = false; // round-the-clock service
    bool rural = false;
    bool legacy = false; // allowances still in the columns of the previous version
};

// dept is an index into OrgSpec::depts, prof a profession code of the catalogue, units the staff
// rates of the position.
struct PositionSpec { int dept; int prof; double units; Fill fill; };

// The counts ask for special cases: people dismissed and never re-employed, moves between posts in
// 2025, hires next year, cards without dates and breaks in service; each is an upper bound that
// the random choices may not reach.
struct OrgSpec {
    QString name, fullName;
    double ruralPercent = 0;
    int minimumWage = 0;
    QString password;
    std::vector<DeptSpec> depts;
    std::vector<PositionSpec> positions;
    bool allProfessions = false;
    int dismissedOnly = 0, transfers = 0, futureHires = 0, nullDates = 0, breaks = 0;
    uint64_t seed = 1;
};

// A position as the builder keeps it: its staff key, department index, profession and the rates of
// qualification levels 1 to 5 at indices 0 to 4.
struct Position {
    int stfId = 0;
    int dept = 0;
    const ProfessionSpec *prof = nullptr;
    Money levels[5];
};

// sex is 0 for a man and 1 for a woman; mainPosition stays -1 until a main job is given, and
// mainAdm is null for a card written without dates.
struct Person {
    int empId = 0;
    int sex = 0;
    QString surname, first, patronymic;
    QDate dstage, dspec;
    int mainPosition = -1;
    QDate mainAdm;
    bool hasSecond = false;
    QString ShortName() const { return surname + ' ' + first.left(1) + ". " + patronymic.left(1) + '.'; }
};

// dstage is drawn between the first two dates; kLastPast caps every admission date made up in the
// past, and the other pairs bound dismissals and hires that lie ahead.
const QDate kFirstStart(1980, 1, 1), kLastStart(2024, 6, 30), kLastPast(2024, 12, 31);
const QDate kDismissFrom(2025, 1, 15), kDismissTo(2025, 12, 20);
const QDate kFutureFrom(2027, 1, 11), kFutureTo(2027, 6, 30);

// Doctors, nurses and junior staff share medical allowances and may take second jobs in one
// another's positions.
bool Medical(Family f) { return f == Family::Doctor || f == Family::Nurse || f == Family::Junior; }

// Builds one organisation from an OrgSpec. The spec and shared keys are held by reference and must
// outlive the builder. Rows are written through the DemoWriter as soon as each piece is created,
// and the returned department, profession and staff keys are kept in vectors indexed like the
// spec.
class OrganisationBuilder {
public:
    OrganisationBuilder(DemoWriter &w, const SharedKeys &shared, const OrgSpec &spec)
        : m_w(w), m_shared(shared), m_spec(spec), m_rng(spec.seed) {}

    // The order is fixed: departments need the organisation key, positions need the profession
    // keys, and filling positions needs every position to exist so that transfers and second jobs
    // can point to any of them.
    int Build()
    {
        CreateOrg();
        for (const DeptSpec &d : m_spec.depts)
            AddDepartment(d);
        CreateScalesAndProfessions();
        for (const PositionSpec &p : m_spec.positions)
            AddPosition(p.dept, p.prof, p.units);
        // Set only here, so an organisation built piece by piece without Build gets no transfers
        // and no null-dated cards.
        m_transfersLeft = m_spec.transfers;
        m_nullDatesLeft = m_spec.nullDates;
        for (size_t i = 0; i < m_spec.positions.size(); ++i)
            FillPosition(int(i), m_spec.positions[i]);
        AddExceptions();
        AddBreaks(m_spec.breaks);
        AddCommission();
        return m_org;
    }

    // Pieces used directly by the large organisation.
    void CreateOrg()
    {
        // The organisation row is written first because every later row carries its key; a
        // password is stored as a hash made with the spec's seed.
        m_org = CreateOrganisation(m_w.Tr(), m_spec.name, m_spec.fullName);
        if (!m_spec.password.isEmpty())
            ExecSql(m_w.Tr(), "UPDATE DEPARTMENT SET DEP_PASSWORD = :P WHERE DEP_ID = :ID",
                    {{"P", DemoPasswordHash(m_spec.password, m_spec.seed)}, {"ID", m_org}});
    }
    int AddDepartment(const DeptSpec &d)
    {
        // A negative parent hangs the department under the organisation row; otherwise the
        // parent's key is looked up by index, and at() throws if that department has not been
        // added yet.
        const int parent = d.parent < 0 ? m_org : m_deptIds.at(size_t(d.parent));
        m_deptIds.push_back(m_w.Department(m_org, parent, d.kod, d.def, d.full));
        m_depts.push_back(d);
        return int(m_deptIds.size()) - 1;
    }
    void CreateScalesAndProfessions()
    {
        // Scales are created in catalogue order, so the Scale enum values index m_scaleIds;
        // ScaleKey depends on this having run first.
        for (const ScaleSpec &s : SeniorityScales()) {
            const int tps = m_w.TypeStage(m_org, s.name);
            for (const StageSpec &g : s.groups)
                m_w.Stage(tps, g.begin, g.end, g.percent);
            m_scaleIds.push_back(tps);
        }
        std::vector<int> codes;
        // With no positions in the spec (the large organisation) or with allProfessions, every
        // catalogue profession gets a row; otherwise only the codes used, once each, in ascending
        // order.
        if (m_spec.allProfessions || m_spec.positions.empty()) {
            for (const ProfessionSpec &p : Professions())
                codes.push_back(p.code);
        } else {
            for (const PositionSpec &p : m_spec.positions)
                if (std::find(codes.begin(), codes.end(), p.prof) == codes.end())
                    codes.push_back(p.prof);
            std::sort(codes.begin(), codes.end());
        }
        for (int code : codes) {
            const ProfessionSpec &p = ProfessionByCode(code);
            // at() throws if a profession's qualification group was not loaded, and a profession
            // is only usable by AddPosition once it is in m_profIds.
            m_profIds[code] = m_w.Profession(m_org, p.code, p.def, p.full, m_shared.pkgByKod.at(p.pkgKod),
                                             ScaleKey(p.ordinary), ScaleKey(p.special),
                                             p.male ? p.male : p.full, p.female ? p.female : p.full);
        }
    }
    int AddPosition(int dept, int profCode, double vacancy)
    {
        Position pos;
        pos.dept = dept;
        pos.prof = &ProfessionByCode(profCode);
        for (int k = 0; k < 5; ++k)
            pos.levels[k] = Money::FromUnits((int64_t(pos.prof->salary) * (100 + 5 * k) / 100 + 5) / 10 * 10);
        const DeptSpec &d = m_depts[size_t(dept)];
        StaffRow row;
        row.org = m_org;
        row.depId = m_deptIds[size_t(dept)];
        row.profId = m_profIds.at(profCode);
        row.vacancy = vacancy;
        int64_t total = 0;
        for (int k = 0; k < 5; ++k) {
            row.levels[k] = pos.levels[k];
            total += pos.levels[k].Raw();
        }
        // The staff row's average is the plain mean of the five level rates, rounded to two
        // places.
        row.average = Money::FromRaw(total / 5).RoundedTo2();
        const Family f = pos.prof->family;
        // Seniority percentage by family: 20 for doctors, 10 for nurses and junior staff, 15 for
        // heads, 0 for office staff and workers.
        row.percentStage = f == Family::Doctor ? 20 : Medical(f) ? 10 : f == Family::Head ? 15 : 0;
        row.country = d.rural;
        // Only legacy departments without harmful conditions keep a flat 15 % in the old column;
        // other legacy departments keep none.
        if (d.legacy && d.hazard == 0)
            row.percentBad = 15.0;  // "other payments" kept the old way
        pos.stfId = m_w.Staff(row);
        // A legacy department gets no allowance rows; its data stay in the old columns only.
        if (!d.legacy)
            AddPositionAllowances(pos);
        m_positions.push_back(pos);
        return int(m_positions.size()) - 1;
    }

    // Holders of one position: whole rates as main jobs, halves often taken as second jobs.
    void FillPosition(int index, const PositionSpec &spec)
    {
        // Short leaves up to one rate empty (4 rates fill 3, half a rate fills none); Over fills
        // one rate more than the position has.
        double toFill = spec.units;
        if (spec.fill == Fill::Short) toFill -= std::min(1.0, spec.units);
        if (spec.fill == Fill::Over) toFill += 1.0;
        // Future hires fill every rate in pieces of at most one: 1.5 rates become holders of 1.0
        // and 0.5, both admitted in the first half of 2027.
        if (spec.fill == Fill::LaterHire) {
            for (double left = spec.units; left > 1e-9; left -= 1.0)
                NewMainHolder(index, std::min(1.0, left), m_rng.DateBetween(kFutureFrom, kFutureTo));
            return;
        }
        // Whole rates are split into two halves 8 % of the time; a half is offered as a second job
        // 60 % of the time and goes to a new main holder when that offer finds no one.
        while (toFill > 1e-9) {
            double share = toFill >= 1.0 ? 1.0 : toFill;
            if (share == 1.0 && m_rng.Chance(8)) share = 0.5;
            if (share < 1.0 && m_rng.Chance(60) && AddSecondJob(index, share))
                ;
            else
                NewMainHolder(index, share, QDate());
            toFill -= share;
        }
    }

    // A new employee whose main job is at the position. `admitted` null: a date in the past.
    Person &NewMainHolder(int position, double share, QDate admitted, QDate dismissed = QDate())
    {
        Person &p = NewPerson(*m_positions[size_t(position)].prof);
        QDate adm = admitted;
        if (!adm.isValid()) {
            // The admission date lies up to eight years after the start of service, never before
            // 1995 and never after kLastPast.
            const QDate from = p.dstage.isValid() ? std::max(p.dstage, QDate(1995, 1, 1)) : QDate(1995, 1, 1);
            adm = std::min(from.addDays(m_rng.Range(0, 8 * 365)), kLastPast);
            // A transfer needs a post of the same family in another department; the person is then
            // written twice, the old assignment ending the day before the 2025 move date and the
            // new one starting on it.
            if (!dismissed.isValid() && m_transfersLeft > 0 && m_rng.Chance(10)) {
                // Moved from another post in 2025: the old assignment ends the day before.
                const int old = OtherPositionOfFamily(position);
                if (old >= 0) {
                    --m_transfersLeft;
                    const QDate moved = m_rng.DateBetween(QDate(2025, 2, 1), QDate(2025, 10, 1));
                    AddAssignment(p, old, 1.0, 0, adm, moved.addDays(-1));
                    adm = moved;
                }
            }
        }
        // Only current workers admitted on a made-up date can lose their dates; the null date
        // makes the assignment count on every day.
        if (!dismissed.isValid() && !admitted.isValid() && m_nullDatesLeft > 0
            && m_positions[size_t(position)].prof->family == Family::Worker) {
            --m_nullDatesLeft;  // an old card without dates: current on every day
            adm = QDate();
        }
        // mainAdm keeps the date of the assignment at this position, not of any earlier
        // transferred one.
        p.mainPosition = position;
        p.mainAdm = adm;
        AddAssignment(p, position, share, 0, adm, dismissed);
        return p;
    }

    bool AddSecondJob(int position, double share)
    {
        // Candidates must hold a main job elsewhere, started on a real date no later than
        // kLastPast, have no second job yet, and be of the same family or both medical.
        const Family f = m_positions[size_t(position)].prof->family;
        std::vector<size_t> candidates;
        for (size_t i = 0; i < m_people.size(); ++i) {
            const Person &p = m_people[i];
            if (p.hasSecond || p.mainPosition < 0 || p.mainPosition == position) continue;
            if (!p.mainAdm.isValid() || p.mainAdm > kLastPast) continue;
            const Family pf = m_positions[size_t(p.mainPosition)].prof->family;
            if (pf == f || (Medical(pf) && Medical(f))) candidates.push_back(i);
        }
        // false tells FillPosition to hire a new main holder instead.
        if (candidates.empty()) return false;
        Person &p = m_people[m_rng.Pick(candidates)];
        AddSecondJobFor(p, position, share);
        return true;
    }

    void AddSecondJobFor(Person &p, int position, double share)
    {
        p.hasSecond = true;
        // Second jobs start no earlier than 2015 and than the main job, and no later than the end
        // of September 2025 unless the main job itself is later.
        const QDate from = std::max(p.mainAdm.isValid() ? p.mainAdm : QDate(2015, 1, 1), QDate(2015, 1, 1));
        AddAssignment(p, position, share, 1, m_rng.DateBetween(from, std::max(from, QDate(2025, 9, 30))), QDate());
    }

    void AddExceptions()
    {
        // Two assignments of one person in one department and group under different professions.
        for (Person &p : m_people) {
            // Only the first suitable holder of profession 311 with a 312 post in the same
            // department gets the extra quarter rate; the loop stops after one.
            if (p.hasSecond || p.mainPosition < 0 || m_positions[size_t(p.mainPosition)].prof->code != 311) continue;
            const int dept = m_positions[size_t(p.mainPosition)].dept;
            const int other = FindPosition(dept, 312);
            if (other < 0 || !p.mainAdm.isValid() || p.mainAdm > kLastPast) continue;
            AddSecondJobFor(p, other, 0.25);
            break;
        }
        // Dismissed in the past year and not employed since.
        for (int i = 0; i < m_spec.dismissedOnly; ++i) {
            // Such people get their own new card on a random position, admitted between 2008 and
            // 2020, so they never appear among current staff.
            const int pos = m_rng.Range(0, int(m_positions.size()) - 1);
            NewMainHolder(pos, 1.0, m_rng.DateBetween(QDate(2008, 1, 1), QDate(2020, 12, 31)),
                          m_rng.DateBetween(kDismissFrom, kDismissTo));
        }
        // Admitted next year: not current yet.
        for (int i = 0; i < m_spec.futureHires; ++i) {
            // Future hires take a whole rate or half a rate with equal chance, on a position
            // picked at random, whatever its fill rule.
            const int pos = m_rng.Range(0, int(m_positions.size()) - 1);
            NewMainHolder(pos, m_rng.Chance(50) ? 1.0 : 0.5, m_rng.DateBetween(kFutureFrom, kFutureTo));
        }
    }

    // Breaks of both kinds, never overlapping within one kind.
    void AddBreaks(int count)
    {
        // At most one random pick per person is made, so fewer breaks than asked result when picks
        // repeat or hit people without enough service; done keeps a person from getting a second
        // set.
        int made = 0;
        std::set<int> done;
        for (size_t i = 0; i < m_people.size() && made < count; ++i) {
            Person &p = m_people[size_t(m_rng.Range(0, int(m_people.size()) - 1))];
            if (!p.dstage.isValid() || p.dstage.daysTo(kLastPast) < 3 * 365 || !done.insert(p.empId).second) continue;
            // The first break starts at least a year after dstage and ends well before kLastPast:
            // with 3 years of service the start falls between day 365 and day 695.
            QDate begin = p.dstage.addDays(m_rng.Range(365, int(p.dstage.daysTo(kLastPast)) - 400));
            QDate end = begin.addDays(m_rng.Range(30, 365));
            m_w.Break(p.empId, begin, end, 1);
            ++made;
            // The second ordinary break begins 100 to 300 days after the first ends, and only when
            // at least 400 days remain, so breaks of kind 1 do not overlap.
            if (m_rng.Chance(30) && end.addDays(400) < kLastPast) {
                begin = end.addDays(m_rng.Range(100, 300));
                m_w.Break(p.empId, begin, begin.addDays(m_rng.Range(20, 90)), 1);
            }
            // A break of kind 2 lies within special service, at least 200 days from both ends of
            // it.
            if (p.dspec.isValid() && m_rng.Chance(50) && p.dspec.daysTo(kLastPast) > 2 * 365) {
                const QDate b2 = p.dspec.addDays(m_rng.Range(200, int(p.dspec.daysTo(kLastPast)) - 200));
                m_w.Break(p.empId, b2, b2.addDays(m_rng.Range(14, 180)), 2);
            }
        }
    }

    void AddCommission()
    {
        const struct { const char *post; int prof; } members[] = {
            {"Главный врач, председатель комиссии", 101},
            {"Заместитель главного врача по экономическим вопросам", 103},
            {"Главный бухгалтер", 105},
            {"Специалист по кадрам", 204},
            {"Председатель первичной профсоюзной организации", 315},
        };
        // Members are numbered in order of those found, so a post without a current holder leaves
        // no gap in the numbers.
        int kod = 1;
        for (const auto &m : members) {
            const Person *holder = nullptr;
            for (const Person &p : m_people)
                if (p.mainPosition >= 0 && m_positions[size_t(p.mainPosition)].prof->code == m.prof
                    && p.mainAdm.isValid() && p.mainAdm <= kLastPast) {
                    holder = &p;
                    break;
                }
            if (holder)
                m_w.CommissionMember(m_org, kod++, m.post, holder->ShortName());
        }
        // The chief is the first holder of profession 101 by creation order, with no check of
        // dates, unlike the commission members above.
        const Person *chief = nullptr;
        for (const Person &p : m_people)
            if (p.mainPosition >= 0 && m_positions[size_t(p.mainPosition)].prof->code == 101) { chief = &p; break; }
        const QString header = QStringLiteral("УТВЕРЖДАЮ\nГлавный врач\n%1\n____________ %2\n«___» ____________ 2026 г.")
                                   .arg(m_spec.fullName, chief ? chief->ShortName() : QString());
        // Overwrites the zeros CreateOrganisation wrote in the organisation's CORPORATE row with
        // the spec's rural percentage, minimum wage and staff-list header.
        ExecSql(m_w.Tr(),
                "UPDATE CORPORATE SET CORP_PERCENTCOUNTRY = :P, CORP_MROT = :M, CORP_ROUND_REDUCT = 0, "
                "CORP_COUNTRYVACANCY = 1, CORP_SHAPKASTAFF = :H WHERE DEP_ID_INTERNAL = :ORG",
                {{"P", m_spec.ruralPercent}, {"M", Money::FromUnits(m_spec.minimumWage)}, {"H", header}, {"ORG", m_org}});
    }

    int Org() const { return m_org; }
    DemoRandom &Rng() { return m_rng; }
    int PositionCount() const { return int(m_positions.size()); }
    std::vector<Person> &People() { return m_people; }

private:
    // NoScale maps to a null key; any other value must be a valid index into the scales created.
    Value ScaleKey(Scale s) const { return s == NoScale ? Value() : Value(m_scaleIds.at(size_t(s))); }

    // Returns the first position of that profession in the department, or -1.
    int FindPosition(int dept, int prof) const
    {
        for (size_t i = 0; i < m_positions.size(); ++i)
            if (m_positions[i].dept == dept && m_positions[i].prof->code == prof) return int(i);
        return -1;
    }

    // Returns a random position of the same family in another department, or -1 when there is
    // none.
    int OtherPositionOfFamily(int position)
    {
        const Family f = m_positions[size_t(position)].prof->family;
        std::vector<int> options;
        for (size_t i = 0; i < m_positions.size(); ++i)
            if (int(i) != position && m_positions[i].prof->family == f && m_positions[i].dept != m_positions[size_t(position)].dept)
                options.push_back(int(i));
        return options.empty() ? -1 : m_rng.Pick(options);
    }

    // The returned reference points into m_people and stays valid only until the next person is
    // added.
    Person &NewPerson(const ProfessionSpec &prof)
    {
        Person p;
        p.sex = m_rng.Chance(prof.femalePercent) ? 1 : 0;
        const QString surname = QString::fromUtf8(m_rng.Pick(MaleSurnames()));
        p.surname = p.sex ? FeminineSurname(surname) : surname;
        p.first = QString::fromUtf8(m_rng.Pick(p.sex ? FemaleFirstNames() : MaleFirstNames()));
        const Patronymic &pat = m_rng.Pick(Patronymics());
        p.patronymic = QString::fromUtf8(p.sex ? pat.female : pat.male);
        // About one card in 25 has no start of service, and then no special service either.
        if (!m_rng.Chance(4))
            p.dstage = m_rng.DateBetween(kFirstStart, kLastStart);
        // Special service is drawn only for professions with a special scale, starting up to two
        // years after dstage and never after kLastPast.
        if (prof.special != NoScale && p.dstage.isValid() && !m_rng.Chance(5))
            p.dspec = std::min(p.dstage.addDays(m_rng.Range(0, 730)), kLastPast);
        ++m_tab;
        // Personnel numbers skip every value that leaves 17 when divided by 41: after 16 comes 18,
        // and 58 is skipped as well.
        if (m_tab % 41 == 17) ++m_tab;  // numbers freed by people who left long ago
        p.empId = m_w.Employee(m_org, m_tab, p.surname, p.first, p.patronymic, p.dstage, p.dspec, p.sex);
        m_people.push_back(p);
        return m_people.back();
    }

    void AddAssignment(const Person &p, int position, double share, int basic, const QDate &adm, const QDate &dism)
    {
        const Position &pos = m_positions[size_t(position)];
        const DeptSpec &d = m_depts[size_t(pos.dept)];
        const ProfessionSpec &prof = *pos.prof;
        AssignmentRow r;
        r.empId = p.empId;
        r.depId = m_deptIds[size_t(pos.dept)];
        r.profId = m_profIds.at(prof.code);
        // Years of service counted to 2026 from the year of dstage; no dstage or a start in 2026
        // or later counts as 0.
        const int years = p.dstage.isValid() ? p.dstage.year() < 2026 ? 2026 - p.dstage.year() : 0 : 0;
        int level = 0;
        // Workers are paid by a tariff grade from 2 to 5 and stay at level 1 rates; the others get
        // a qualification level.
        if (prof.family == Family::Worker) {
            r.etks = Value(m_rng.Range(2, 5));
        } else {
            // One level per eight years of service, sometimes one more, at most level 5: 17 years
            // give index 2 or 3.
            level = std::min(4, years / 8 + (m_rng.Chance(25) ? 1 : 0));
            level = std::min(level, 4);
            r.qualId = Value(m_shared.levels[size_t(level)]);
        }
        r.rate = pos.levels[level];
        int category = -1;
        // Categories follow service: more than 20 years the highest, more than 10 the first,
        // otherwise the second.
        if (prof.speciality && m_rng.Chance(45)) {
            category = years > 20 ? 0 : years > 10 ? 1 : 2;
            r.quacId = Value(m_shared.categories[size_t(category)]);
            r.dquac = m_rng.DateBetween(QDate(2020, 1, 1), QDate(2025, 6, 30));
            r.tcat = QString::fromUtf8(prof.speciality);
        }
        r.quantRate = share;
        // About one assignment in 33 carries a 5 % deduction.
        r.percDed = m_rng.Chance(3) ? 5.0 : 0.0;
        r.stage = prof.ordinary != NoScale;
        r.specStage = prof.special != NoScale && p.dspec.isValid();
        r.country = d.rural;
        r.basic = basic;
        if (basic == 1)
            r.text = QStringLiteral("Внутреннее совместительство");
        else if (m_rng.Chance(6))
            r.text = QStringLiteral("Приказ о приёме № %1-к").arg(m_rng.Range(10, 350));
        r.dadm = adm;
        r.ddism = dism;
        // Legacy departments keep their allowances in these columns and get no allowance rows
        // below.
        if (d.legacy) {
            // Not yet converted to allowance rows: the previous version's columns.
            r.gradeBad = Value(0.15);
            if (Medical(prof.family)) r.coeffEmps = Value(0.25);
            if (category >= 0) r.gradeOther = Value(0.1);
            if (prof.family == Family::Doctor) r.boffin = Value(Money::FromUnits(3000));
        }
        const int empsId = m_w.Assignment(r);
        if (!d.legacy)
            AddAssignmentAllowances(p, empsId, pos, category, adm);
    }

    // A percentage row keeps its sum null or 0, a sum row its percentage, alternately.
    void Percent(int empId, int empsId, int cod, double percent)
    {
        // m_alternate is shared by Percent and Sum across the organisation; the value before
        // incrementing decides, so the first row gets a null and the next a zero.
        m_w.AssignmentAllowance(empId, empsId, StimId(m_shared, cod), Value(percent),
                                (m_alternate++ % 2) ? Value(Money()) : Value());
    }
    void Sum(int empId, int empsId, int cod, int roubles)
    {
        m_w.AssignmentAllowance(empId, empsId, StimId(m_shared, cod), (m_alternate++ % 2) ? Value(0.0) : Value(),
                                Value(Money::FromUnits(roubles)));
    }

    // The payment codes and amounts mirror AddPositionAllowances, plus payments that depend on the
    // person: category, bonuses for doctors and the chief, and new medical hires since 2023.
    void AddAssignmentAllowances(const Person &p, int empsId, const Position &pos, int category, const QDate &adm)
    {
        const DeptSpec &d = m_depts[size_t(pos.dept)];
        const Family f = pos.prof->family;
        const int e = p.empId;
        if (d.hazard == 1) Percent(e, empsId, 110, 15);
        if (d.hazard == 2) Percent(e, empsId, 120, 25);
        if (d.night && Medical(f)) Percent(e, empsId, 130, 20);
        if (d.rural) Sum(e, empsId, 150, 2000);
        switch (f) {
        case Family::Doctor: Sum(e, empsId, 210, 6000); break;
        case Family::Nurse: Sum(e, empsId, 210, 4000); break;
        case Family::Junior: Sum(e, empsId, 210, 2500); break;
        case Family::Head: Percent(e, empsId, 220, 30); break;
        case Family::Office: Percent(e, empsId, 220, 20); break;
        // Workers get their payment only 60 % of the time.
        case Family::Worker: if (m_rng.Chance(60)) Sum(e, empsId, 140, 1500); break;
        }
        if (category >= 0) Percent(e, empsId, 230, category == 0 ? 30 : category == 1 ? 20 : 10);
        if (f == Family::Doctor && m_rng.Chance(10)) Sum(e, empsId, 240, 3000);
        if (pos.prof->code == 101) Sum(e, empsId, 250, 5000);
        if (Medical(f) && adm.isValid() && adm >= QDate(2023, 1, 1)) Sum(e, empsId, 260, 5000);
    }

    void AddPositionAllowances(const Position &pos)
    {
        const DeptSpec &d = m_depts[size_t(pos.dept)];
        const Family f = pos.prof->family;
        // Staff rows always leave the unused value null, unlike the assignment rows.
        auto percent = [&](int cod, double v) { m_w.StaffAllowance(pos.stfId, StimId(m_shared, cod), Value(v), Value()); };
        auto sum = [&](int cod, int v) { m_w.StaffAllowance(pos.stfId, StimId(m_shared, cod), Value(), Value(Money::FromUnits(v))); };
        if (d.hazard == 1) percent(110, 15);
        if (d.hazard == 2) percent(120, 25);
        if (d.night && Medical(f)) percent(130, 20);
        if (d.rural) sum(150, 2000);
        if (f == Family::Doctor) sum(210, 6000);
        if (f == Family::Nurse) sum(210, 4000);
        if (f == Family::Head || f == Family::Office) percent(220, f == Family::Head ? 30 : 20);
    }

    DemoWriter &m_w;
    const SharedKeys &m_shared;
    const OrgSpec &m_spec;
    DemoRandom m_rng;
    int m_org = 0;
    int m_tab = 0;
    int m_alternate = 0;
    int m_transfersLeft = 0, m_nullDatesLeft = 0;
    std::vector<int> m_deptIds;
    std::vector<DeptSpec> m_depts;
    std::vector<int> m_scaleIds;
    std::map<int, int> m_profIds;
    std::vector<Position> m_positions;
    std::vector<Person> m_people;
};

// A null kod gives a department without a code; a null full name repeats the short one.
DeptSpec Dept(const char *kod, const char *def, const char *full, int parent, int hazard = 0, bool night = false,
              bool rural = false, bool legacy = false)
{
    return DeptSpec{kod ? QString::fromUtf8(kod) : QString(), QString::fromUtf8(def),
                    QString::fromUtf8(full ? full : def), parent, hazard, night, rural, legacy};
}

OrgSpec HospitalSpec()
{
    OrgSpec s;
    s.name = QString::fromUtf8(DemoFacts::HospitalName);
    s.fullName = QStringLiteral("ГБУЗ «Центральная районная больница»");
    s.ruralPercent = 25;
    s.minimumWage = 27093;
    s.allProfessions = true;
    // Seeds the builder's random generator for this organisation.
    s.seed = 20260101;
    s.depts = {
        Dept("01", "Администрация", "Администрация больницы", -1),                                  // 0
        Dept("01.1", "Бухгалтерия", "Бухгалтерия", 0),                                            // 1
        Dept("01.2", "Отдел кадров", "Отдел кадров", 0),                                          // 2
        Dept("01.3", "Планово-экономический отдел", nullptr, 0),                                  // 3
        Dept("02", "Терапевтическое отделение", "Терапевтическое отделение круглосуточного стационара", -1, 0, true), // 4
        Dept("03", "Хирургическое отделение", "Хирургическое отделение круглосуточного стационара", -1, 0, true),     // 5
        Dept("03.1", "Операционный блок", "Операционный блок хирургического отделения", 5, 1),  // 6
        Dept("03.1.1", "Стерилизационная", "Центральная стерилизационная операционного блока", 6, 0, false, false, true), // 7
        Dept("03.2", "Отделение анестезиологии-реанимации", nullptr, 5, 2, true),                 // 8
        Dept("04", "Поликлиника", "Поликлиника на 250 посещений в смену", -1),                    // 9
        Dept("04.1", "Кабинет участкового терапевта", nullptr, 9),                                 // 10
        Dept("04.2", "Кабинет хирурга", nullptr, 9),                                              // 11
        Dept("04.3", "Кабинет офтальмолога", nullptr, 9),                                         // 12
        Dept("04.4", "Стоматологический кабинет", nullptr, 9),                                    // 13
        Dept("04.5", "Клинико-диагностическая лаборатория", nullptr, 9, 1),                       // 14
        Dept("04.6", "Рентгеновский кабинет", nullptr, 9, 2),                                     // 15
        Dept("04.7", "Педиатрический кабинет", nullptr, 9),                                       // 16
        Dept("04.8", "ФАП с. Берёзовка", "Фельдшерско-акушерский пункт с. Берёзовка", 9, 0, false, true), // 17
        Dept("05", "Хозяйственная служба", nullptr, -1),                                          // 18
        Dept("05.1", "Пищеблок", nullptr, 18),                                                    // 19
        Dept("05.2", "Гараж", "Гараж (транспортный участок)", 18),                               // 20
        Dept("05.3", "Прачечная", nullptr, 18),                                                   // 21
        Dept(nullptr, "Аптека", "Аптека больницы", -1),                                           // 22
        Dept("06", "Приёмное отделение", "Приёмное отделение (открывается в 2027 году)", -1),     // 23
    };
    using F = Fill;
    // Each entry's first number is a department index from the list above; department 23 has no
    // positions and department 7 is the legacy one.
    s.positions = {
        {0, 101, 1, F::Exact}, {0, 102, 1, F::Exact}, {0, 103, 1, F::Exact}, {0, 104, 1, F::Exact},
        {0, 203, 1, F::Exact}, {0, 213, 1, F::Short}, {0, 214, 1, F::Over},
        {1, 105, 1, F::Exact}, {1, 211, 3, F::Exact}, {1, 202, 1, F::Exact},
        {2, 204, 2, F::Exact}, {2, 201, 1, F::Exact},
        {3, 212, 2, F::Short},
        {4, 111, 1, F::Exact}, {4, 332, 4, F::Exact}, {4, 315, 1, F::Exact}, {4, 311, 8, F::Exact},
        {4, 312, 2, F::Exact}, {4, 301, 4, F::Short}, {4, 302, 2, F::Exact}, {4, 401, 2, F::Exact},
        {5, 112, 1, F::Exact}, {5, 333, 4, F::Short}, {5, 315, 1, F::Exact}, {5, 311, 7, F::Exact},
        {5, 301, 4, F::Exact}, {5, 401, 1, F::Exact},
        {6, 313, 4, F::Exact}, {6, 301, 1, F::Exact},
        {7, 311, 1, F::Exact}, {7, 301, 1, F::Exact},
        {8, 334, 3, F::Over}, {8, 314, 4, F::Exact}, {8, 301, 2, F::Exact},
        {9, 113, 1, F::Exact}, {9, 320, 3, F::Exact}, {9, 315, 1, F::Exact}, {9, 403, 2, F::Exact},
        {10, 331, 4, F::Exact}, {10, 311, 4, F::Exact},
        {11, 333, 1, F::Exact}, {11, 311, 1, F::Exact},
        {12, 335, 1, F::LaterHire}, {12, 311, 1, F::Exact},
        {13, 339, 2, F::Exact}, {13, 311, 1, F::Exact},
        {14, 338, 2, F::Exact}, {14, 318, 4, F::Exact},
        {15, 337, 1.5, F::Exact}, {15, 319, 2, F::Exact},
        {16, 336, 2, F::Short}, {16, 311, 2, F::Exact},
        {17, 316, 1, F::Exact}, {17, 317, 1, F::Exact}, {17, 401, 0.5, F::Exact},
        {18, 121, 1, F::Exact}, {18, 415, 2, F::Exact}, {18, 413, 1, F::Exact}, {18, 414, 1, F::Exact},
        {18, 402, 2, F::Exact}, {18, 405, 3, F::Exact},
        {19, 411, 3, F::Exact}, {19, 404, 2, F::Exact},
        {20, 412, 4, F::Over},
        {21, 406, 2, F::Exact},
        {22, 114, 1, F::Exact}, {22, 340, 1, F::Exact}, {22, 321, 2, F::Exact},
    };
    // Transfers and null dates apply only while filling positions; dismissals and future hires are
    // added after all positions are filled.
    s.dismissedOnly = 8;
    s.transfers = 3;
    s.futureHires = 2;
    s.nullDates = 3;
    s.breaks = 18;
    return s;
}

OrgSpec SmallHospitalSpec()
{
    OrgSpec s;
    s.name = QString::fromUtf8(DemoFacts::SmallHospitalName);
    s.fullName = QStringLiteral("ГБУЗ «Участковая больница с. Ивановка»");
    s.ruralPercent = 25;
    s.minimumWage = 27093;
    // The only demonstration organisation with a password; all its departments are rural.
    s.password = QString::fromUtf8(DemoFacts::SmallHospitalPassword);
    s.seed = 20260202;
    s.depts = {
        Dept("01", "Администрация", nullptr, -1, 0, false, true),
        Dept("02", "Стационар", "Стационар на 15 коек", -1, 0, true, true),
        Dept("02.1", "Палата сестринского ухода", nullptr, 1, 0, true, true),
        Dept("03", "Врачебная амбулатория", nullptr, -1, 0, false, true),
        Dept("04", "Хозяйственная часть", nullptr, -1, 0, false, true),
    };
    using F = Fill;
    // Without allProfessions only the professions listed here get rows.
    s.positions = {
        {0, 101, 1, F::Exact}, {0, 105, 0.5, F::Exact},
        {1, 332, 2, F::Short}, {1, 311, 4, F::Exact}, {1, 301, 2, F::Exact},
        {2, 302, 2, F::Exact},
        {3, 331, 1, F::Exact}, {3, 316, 1, F::Exact}, {3, 317, 1, F::Exact}, {3, 320, 1, F::Exact},
        {4, 401, 2, F::Exact}, {4, 412, 1, F::Exact}, {4, 405, 2, F::Over},
    };
    s.dismissedOnly = 1;
    s.futureHires = 1;
    s.breaks = 3;
    return s;
}

// ---------------------------------------------------------------- the large organisation

int BuildLarge(DemoWriter &w, const SharedKeys &shared, int scale)
{
    // Names of departments by depth, six per level; a department's name is one of them followed by
    // its code.
    static const char *const kinds[DemoFacts::LargeMaxDepth][6] = {
        {"Лечебный корпус", "Диагностический корпус", "Административный корпус", "Хозяйственный корпус",
         "Поликлинический корпус", "Корпус"},
        {"Терапевтическое отделение", "Хирургическое отделение", "Кардиологическое отделение",
         "Неврологическое отделение", "Служба", "Отдел"},
        {"Палата интенсивной терапии", "Кабинет", "Лаборатория", "Сектор", "Группа", "Пост"},
        {"Сестринский пост", "Процедурный кабинет", "Смотровой кабинет", "Бригада", "Участок", "Пункт"},
        {"Пост", "Смена", "Бригада", "Звено", "Кабинет", "Участок"},
    };
    // The characters used for a child's number in codes below the first level; after the last one
    // they start again.
    static const char digits[] = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

    OrgSpec spec;
    spec.name = QString::fromUtf8(DemoFacts::LargeName);
    spec.fullName = QStringLiteral("ГБУЗ «Областная клиническая больница» (нагрузочный пример)");
    spec.ruralPercent = 25;
    spec.minimumWage = 27093;
    spec.seed = 20260303;
    // The spec has no departments or positions: the builder is used piece by piece, in the same
    // order Build keeps, and its transfer and null-date counters stay at zero.
    OrganisationBuilder b(w, shared, spec);
    DemoRandom &rng = b.Rng();
    b.CreateOrg();

    // Levels of 10, 25, 50, 90 and 125 departments: 300 in all, five deep.
    const int levelSizes[DemoFacts::LargeMaxDepth] = {10 * scale, 25 * scale, 50 * scale, 90 * scale, 125 * scale};
    std::vector<int> prevLevel;
    std::vector<QString> codes, names;
    std::map<int, int> childCount;
    // Each level's parents come from the level above, whose builder indices are kept in prevLevel.
    for (int depth = 0; depth < DemoFacts::LargeMaxDepth; ++depth) {
        std::vector<int> level;
        for (int i = 0; i < levelSizes[depth]; ++i) {
            DeptSpec d;
            // every node of the level above gets a child before any gets a second one
            d.parent = depth == 0 ? -1 : (i < int(prevLevel.size()) ? prevLevel[size_t(i)] : rng.Pick(prevLevel));
            // Children are numbered per parent from 1; the first level's codes are two-digit
            // numbers, deeper codes append the child's character to the parent's code, so the
            // third child of "03" is "03.3".
            const int n = ++childCount[d.parent];
            d.kod = depth == 0 ? QStringLiteral("%1").arg(n, 2, 10, QChar('0'))
                               : codes[size_t(d.parent)] + '.' + QChar(digits[(n - 1) % 35]);
            d.def = QString::fromUtf8(kinds[depth][rng.Range(0, 5)]) + ' ' + d.kod;
            // codes and names are appended once per AddDepartment, so their indices match the
            // builder's department indices.
            d.full = depth == 0 ? d.def : (d.def + " (" + names[size_t(d.parent)] + ')').left(150);
            // One department in ten has harmful conditions of either kind, about three in ten work
            // round the clock, one in twenty is rural.
            d.hazard = rng.Chance(10) ? rng.Range(1, 2) : 0;
            d.night = rng.Chance(30);
            d.rural = rng.Chance(5);
            codes.push_back(d.kod);
            names.push_back(d.def);
            level.push_back(b.AddDepartment(d));
        }
        prevLevel = level;
    }
    b.CreateScalesAndProfessions();

    // Five posts in each department: 1,500 positions; 6 or 7 current holders each: 10,000.
    const std::vector<ProfessionSpec> &profs = Professions();
    const int positions = DemoFacts::LargeStaffPositions * scale;
    // Every position starts with six holders; randomly chosen ones are raised to seven until the
    // total reaches the required count.
    std::vector<int> holders(size_t(positions), 6);
    int extra = (DemoFacts::LargeCurrentAssignments - 6 * DemoFacts::LargeStaffPositions) * scale;
    while (extra > 0) {
        int &h = holders[size_t(rng.Range(0, positions - 1))];
        if (h == 6) { h = 7; --extra; }
    }
    int position = 0;
    // Department indices run from 0 in the order added, so this walks the departments created
    // above, five positions each.
    for (int dept = 0; dept < DemoFacts::LargeDepartments * scale; ++dept) {
        std::vector<int> chosen;
        // Five different professions are drawn per department; a repeated draw is discarded.
        while (chosen.size() < 5) {
            const int code = rng.Pick(profs).code;
            if (std::find(chosen.begin(), chosen.end(), code) == chosen.end()) chosen.push_back(code);
        }
        for (int code : chosen) {
            const int n = holders[size_t(position++)];
            std::vector<double> shares;
            double total = 0;
            for (int i = 0; i < n; ++i) {
                shares.push_back(rng.Chance(12) ? 0.5 : 1.0);
                total += shares.back();
            }
            const int r = rng.Range(0, 99);
            // The rates are the holders' shares adjusted by -1 (10 %), 0 (70 %), +1 (15 %) or +2
            // (5 %), at least 0.5: shares of 6.5 with a draw of 85 give 7.5.
            const double vacancy = std::max(0.5, total + (r < 10 ? -1.0 : r < 80 ? 0.0 : r < 95 ? 1.0 : 2.0));
            const int pos = b.AddPosition(dept, code, vacancy);
            for (double share : shares) {
                std::vector<Person> &people = b.People();
                // Here a second job goes to any random earlier person who qualifies, without the
                // family match FillPosition requires; otherwise a new main holder is hired.
                if (rng.Chance(8) && !people.empty()) {
                    Person &p = people[size_t(rng.Range(0, int(people.size()) - 1))];
                    if (!p.hasSecond && p.mainPosition != pos && p.mainAdm.isValid() && p.mainAdm <= kLastPast) {
                        b.AddSecondJobFor(p, pos, share);
                        continue;
                    }
                }
                b.NewMainHolder(pos, share, QDate());
            }
        }
    }
    // Not current on the reference day: dismissed in 2025, admitted in 2027.
    for (int i = 0; i < 500 * scale; ++i)
        b.NewMainHolder(rng.Range(0, b.PositionCount() - 1), 1.0,
                        rng.DateBetween(QDate(2005, 1, 1), QDate(2020, 12, 31)), rng.DateBetween(kDismissFrom, kDismissTo));
    // These people are added after all current staff, so they can be picked for breaks but never
    // for second jobs.
    for (int i = 0; i < 200 * scale; ++i)
        b.NewMainHolder(rng.Range(0, b.PositionCount() - 1), 1.0, rng.DateBetween(kFutureFrom, kFutureTo));
    // Breaks are asked for one person in twelve of everyone created, dismissed and future hires
    // included.
    b.AddBreaks(int(b.People().size()) / 12);
    b.AddCommission();
    return b.Org();
}

} // namespace
} // namespace demo

// Returns the organisation keys in the order built: the full and the small hospital, or the one
// large organisation.
std::vector<int> GenerateDemoData(Database &db, DemoSize size, int scale)
{
    using namespace demo;
    Transaction tr(db, Transaction::Kind::Write);
    // The shared directories are written in the same transaction, so they are committed together
    // with the organisations.
    const SharedKeys shared = EnsureSharedDirectories(tr);
    std::vector<int> orgs;
    if (size == DemoSize::Demo) {
        DemoWriter w(tr, 1);
        const OrgSpec hospital = HospitalSpec();
        orgs.push_back(OrganisationBuilder(w, shared, hospital).Build());
        const OrgSpec small = SmallHospitalSpec();
        orgs.push_back(OrganisationBuilder(w, shared, small).Build());
    } else {
        // A scale below 1 is treated as 1.
        DemoWriter w(tr, 1000);
        orgs.push_back(BuildLarge(w, shared, std::max(1, scale)));
    }
    // Committed once, after every organisation has been built.
    tr.Commit();
    return orgs;
}
