#pragma once
// Fixed catalogues the demonstration organisations are built from: qualification groups,
// professions of a hospital, seniority scales, payment rules and Russian names.
#include <QString>
#include <vector>

namespace demo {

// Who holds a profession, for names, allowances and seniority.
enum class Family { Head, Office, Doctor, Nurse, Junior, Worker };

// Seniority scales of an organisation (index into SeniorityTypes()).
enum Scale { NoScale = -1, Continuous = 0, Medical = 1, Service = 2, NoGroups = 3 };

struct PkgSpec { int kod; int ratl; const char *full; const char *shortName; };
struct ProfessionSpec {
    int code;
    const char *def;        // short name, at most 50 characters
    const char *full;       // full name
    const char *male;       // name for a man (nullptr: the full name)
    const char *female;     // name for a woman (nullptr: the full name)
    int pkgKod;
    Scale ordinary;
    Scale special;
    int salary;             // salary of qualification level 1, roubles
    int femalePercent;
    Family family;
    const char *speciality; // text of EMPS_TCAT when a category is held
};
struct StageSpec { int begin; int end; double percent; };
struct ScaleSpec { const char *name; std::vector<StageSpec> groups; };

const std::vector<PkgSpec> &QualificationGroups();
const std::vector<ProfessionSpec> &Professions();
const ProfessionSpec &ProfessionByCode(int code);
const std::vector<ScaleSpec> &SeniorityScales();
const std::vector<const char *> &QualificationLevels();      // levels 1..5
const std::vector<const char *> &QualificationCategories();  // highest, first, second

const std::vector<const char *> &MaleSurnames();
const std::vector<const char *> &MaleFirstNames();
const std::vector<const char *> &FemaleFirstNames();
struct Patronymic { const char *male; const char *female; };
const std::vector<Patronymic> &Patronymics();
// The surname for a woman: Иванов -> Иванова, Покровский -> Покровская, Ковальчук unchanged.
QString FeminineSurname(const QString &male);

} // namespace demo
