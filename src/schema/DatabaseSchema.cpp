/*
 * Creates the structure of a new database from two SQL scripts compiled into the program's
 * resources, and adds organisations to it. CreateDatabaseSchema runs the schema script and then
 * the fixed-rows script through one ScriptRunner inside one write transaction, and commits only
 * after both have run. CreateOrganisation works inside the caller's transaction: it draws a key
 * from GEN_DEPARTMENT, checks it against the SMALLINT range, then writes the DEPARTMENT row and
 * its CORPORATE row.
 */
#include "schema/DatabaseSchema.h"
#include "db/ScriptRunner.h"
#include <QFile>

namespace {
QString ReadResource(const QString &path)
{
    QFile f(path);
    // A resource that cannot be opened is reported as a DbError, the same kind of error a failing
    // script raises.
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Не найден встроенный скрипт %1").arg(path));
    return QString::fromUtf8(f.readAll());
}
}

QString SchemaScriptText() { return ReadResource(QStringLiteral(":/schema/Schema.sql")); }
QString FixedRowsScriptText() { return ReadResource(QStringLiteral(":/schema/FixedRows.sql")); }

void CreateDatabaseSchema(Database &db)
{
    Transaction tr(db, Transaction::Kind::Write);
    ScriptRunner runner(tr);
    runner.Run(SchemaScriptText());
    runner.Run(FixedRowsScriptText());
    tr.Commit();
}

int CreateOrganisation(Transaction &tr, const QString &name, const QString &fullName)
{
    const int64_t key = NextGeneratorValue(tr, QStringLiteral("GEN_DEPARTMENT"));
    // Checked before any insert, so a refused key leaves no DEPARTMENT or CORPORATE row behind.
    if (key < 1 || key > MaxOrganisationKey)
        throw DbError(QStringLiteral("Ключ организации %1 вне допустимого диапазона 1..%2: "
                                     "столбцы DEP_ID_INTERNAL имеют тип SMALLINT")
                          .arg(key).arg(MaxOrganisationKey));
    ExecSql(tr,
            QStringLiteral("INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_KOD, DEP_DEF, DEP_DEF_FULL, "
                           "DEP_ID_INTERNAL, DEP_PASSWORD) VALUES (:DEP_ID, 0, NULL, :DEP_DEF, :DEP_DEF_FULL, "
                           ":DEP_ID, NULL)"),
            {{"DEP_ID", Value(key)},
             {"DEP_DEF", Value(name)},
             {"DEP_DEF_FULL", Value(fullName.isEmpty() ? name : fullName)}});
    // CORPORATE has no generator of its own: its rows come with the organisation.
    const int64_t corpId = QueryValue(tr, QStringLiteral("SELECT COALESCE(MAX(CORP_ID), 0) + 1 FROM CORPORATE")).toInt64();
    // CORP_ID is one above the largest present, so 1 on an empty table; its numeric settings start
    // at zero.
    ExecSql(tr,
            QStringLiteral("INSERT INTO CORPORATE (CORP_ID, DEP_ID_INTERNAL, CORP_PERCENTCOUNTRY, CORP_MROT, "
                           "CORP_ROUND_REDUCT, CORP_COUNTRYVACANCY, CORP_SHAPKASTAFF) "
                           "VALUES (:CORP_ID, :DEP_ID_INTERNAL, 0, 0, 0, 0, NULL)"),
            {{"CORP_ID", Value(corpId)}, {"DEP_ID_INTERNAL", Value(key)}});
    return int(key);
}
