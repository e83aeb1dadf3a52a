// Creation of a database and of the demonstration data, both sizes, in fresh embedded files.
// Usage: schema_bench [REPEATS] [WORKDIR]
#include "db/Database.h"
#include "schema/DatabaseSchema.h"
#include "schema/DemoData.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Builds connection parameters for the file at path with the SYSDBA user name. No password is set
// here.
ConnectionParams Local(const QString &path)
{
    ConnectionParams p;
    p.databaseName = path;
    p.userName = "SYSDBA";
    return p;
}

// Seconds spent in each phase of one run: making the file, making the structure and filling the
// demonstration data.
struct Times { double create = 0, schema = 0, data = 0; };

// Removes any file left at path so Create starts from nothing. One timer is restarted between the
// phases, so each field holds only its own phase. The file is dropped at the end, so the next
// repeat also starts fresh.
Times RunOnce(const QString &path, DemoSize size)
{
    QFile::remove(path);
    Times t;
    QElapsedTimer timer;
    Database db;
    timer.start();
    db.Create(Local(path));
    t.create = timer.nsecsElapsed() / 1e9;
    timer.restart();
    CreateDatabaseSchema(db);
    t.schema = timer.nsecsElapsed() / 1e9;
    timer.restart();
    GenerateDemoData(db, size);
    t.data = timer.nsecsElapsed() / 1e9;
    db.Drop();
    return t;
}

// Takes the vector by value, so sorting leaves the caller's vector unchanged. With an even count
// it returns the upper middle element: sorted [1, 2, 3, 9] gives index 4 / 2 = 2, the value 3. It
// needs at least one value.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A non-numeric or zero REPEATS gives atoi 0, which max raises to 1, so Median never gets an
    // empty vector.
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir tmp(QDir::tempPath() + "/schema-bench-XXXXXX");
    const QString work = argc > 2 ? QString(argv[2]) : tmp.path();
    try {
        for (DemoSize size : {DemoSize::Demo, DemoSize::Large}) {
            std::vector<double> create, schema, data;
            for (int i = 0; i < repeats; ++i) {
                const Times t = RunOnce(work + "/bench.fdb", size);
                create.push_back(t.create);
                schema.push_back(t.schema);
                data.push_back(t.data);
            }
            printf("%-6s  create file %.3f s  structure %.3f s  data %.3f s (median of %d; data min %.3f s, max %.3f s)\n",
                   size == DemoSize::Demo ? "demo" : "large", Median(create), Median(schema), Median(data), repeats,
                   *std::min_element(data.begin(), data.end()), *std::max_element(data.begin(), data.end()));
        }
    } catch (const DbError &e) {
        fprintf(stderr, "%s\n", e.text().toUtf8().constData());
        return 1;
    }
    return 0;
}
