#pragma once
// Deterministic demonstration data: the same database content on every run and machine
// (own generator, fixed seed, fixed dates), so that screenshots, reports and benchmarks compare.
#include "db/Database.h"
#include <QString>
#include <cstdint>
#include <vector>

enum class DemoSize {
    Demo,   // a district hospital (about 150 employees) and a small password-protected hospital
    Large,  // one large organisation for benchmarks
};

// Adds the demonstration organisations to a database made by CreateDatabaseSchema and commits.
// Shared directories (qualification groups, levels, categories, grades) are added when missing.
// Returns the organisation keys made, in order. `scale` multiplies the large organisation
// (departments, positions, assignments) for the benchmarks of long lists; the figures of
// DemoFacts are those of scale 1.
std::vector<int> GenerateDemoData(Database &db, DemoSize size, int scale = 1);

// Names and figures the demonstration promises (the README and the tests rely on them).
namespace DemoFacts {
inline const char *const HospitalName = "Центральная районная больница";
inline const char *const SmallHospitalName = "Участковая больница с. Ивановка";
// Entry password of the small hospital; stored only in its hash form.
inline const char *const SmallHospitalPassword = "ivanovka";
inline const char *const LargeName = "Областная клиническая больница";
constexpr int LargeCurrentAssignments = 10000;
constexpr int LargeDepartments = 300;       // below the organisation row
constexpr int LargeMaxDepth = 5;            // levels below the organisation row
constexpr int LargeStaffPositions = 1500;
// The day on which "current" is counted for the figures above.
constexpr int ReferenceYear = 2026, ReferenceMonth = 1, ReferenceDay = 1;
}

// The stored hash form of an entry password (libsodium argon2id string, begins with "$"),
// made with a salt derived from `saltSeed` so that demonstration databases come out identical.
// The result verifies with crypto_pwhash_str_verify. The password is hashed as UTF-8.
QString DemoPasswordHash(const QString &password, uint64_t saltSeed);
