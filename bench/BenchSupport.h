// What the report benchmarks share: the demonstration databases, the organisations in them,
// the plain select a builder is compared with, the printed lines and the process's peak memory.
#pragma once
#include "BenchTiming.h"
#include "db/Database.h"
#include "schema/DatabaseSchema.h"
#include "schema/DemoData.h"
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <cstdio>
#include <functional>
#include <vector>

// "  what   12.3 ms wall   10.1 ms cpu", with the ratios to a base run and a remark when given.
inline void BenchLine(const char *what, const Timing &t, const Timing *base = nullptr, const QString &more = {})
{
    std::printf("  %-50s %9.1f ms wall %9.1f ms cpu", what, t.wall * 1e3, t.cpu * 1e3);
    if (base) std::printf("   = %.2f x / %.2f x", t.wall / base->wall, t.cpu / base->cpu);
    if (!more.isEmpty()) std::printf("   %s", more.toUtf8().constData());
    std::printf("\n");
}

// Peak resident memory of this process (kB), as the kernel counts it; 0 where unknown.
inline long PeakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// A new database at `path` with both demonstration organisations (the hospital and the large
// one); left attached to `db`.
inline void CreateDemoDatabases(Database &db, const QString &path)
{
    ConnectionParams params;
    params.databaseName = path;
    std::printf("creating the demonstration databases...\n");
    QFile::remove(path);
    db.Create(params);
    CreateDatabaseSchema(db);
    GenerateDemoData(db, DemoSize::Demo);
    GenerateDemoData(db, DemoSize::Large);
}

inline void AttachBenchDatabase(Database &db, const QString &path)
{
    ConnectionParams params;
    params.databaseName = path;
    db.Attach(params);
}

// The organisation keys in key order: the demonstration hospital first, the large one last.
inline std::vector<int> BenchOrganisations(Database &db)
{
    std::vector<int> orgs;
    Transaction tr(db, Transaction::Kind::Read);
    Statement st(tr, "SELECT DEP_ID_INTERNAL FROM DEPARTMENT WHERE DEP_PARENT = 0 ORDER BY DEP_ID_INTERNAL");
    st.Open();
    while (st.Fetch()) orgs.push_back(st.Get(0).toInt());
    return orgs;
}

// The best of `runs` executions of a select read to its end, every column of every row: what a
// builder costs beyond reading its rows. `rows` gets the number of rows.
inline Timing TimePlainSelect(Transaction &tr, const QString &sql, const std::function<void(Statement &)> &bind, int runs,
                              int64_t *rows)
{
    return Best(runs, [&] {
        Statement st(tr, sql);
        bind(st);
        st.Open();
        int64_t n = 0;
        while (st.Fetch()) {
            for (int c = 0; c < st.ColumnCount(); ++c) (void)st.Get(c);
            ++n;
        }
        st.Close();
        if (rows) *rows = n;
    });
}

// Runs this program again as "PROGRAM --measure DB" and returns its exit code: the measuring
// process's cache and peak memory are then those of the reports, not of the data making.
inline int MeasureInFreshProcess(const QString &path)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), path});
    child.waitForFinished(-1);
    return child.exitCode();
}
