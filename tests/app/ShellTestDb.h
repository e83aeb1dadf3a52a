#pragma once
// A real embedded database with the organisation tables the shell reads (DEPARTMENT,
// CORPORATE) and four organisations: no password, the hash form, the earlier Base64 form
// (both of "Секрет1"), and a damaged earlier form.
#include "app/EntryPassword.h"
#include "db/ScriptRunner.h"
#include "fixtures/TempDb.h"

inline const QString ShellPassword = QStringLiteral("Секрет1");

class ShellTestDb : public EmptyTempDb {
public:
    explicit ShellTestDb(const QString &fileName = "shell.fdb") : EmptyTempDb(fileName)
    {
        Transaction tr(Db(), Transaction::Kind::Write);
        ScriptRunner(tr).Run(R"(
            CREATE TABLE DEPARTMENT (DEP_ID INTEGER NOT NULL PRIMARY KEY, DEP_PARENT INTEGER, DEP_KOD VARCHAR(10),
              DEP_DEF VARCHAR(100), DEP_DEF_FULL VARCHAR(150), DEP_ID_INTERNAL SMALLINT, DEP_PASSWORD VARCHAR(128));
            CREATE TABLE CORPORATE (CORP_ID INTEGER NOT NULL PRIMARY KEY, DEP_ID_INTERNAL SMALLINT,
              CORP_PERCENTCOUNTRY DOUBLE PRECISION, CORP_MROT NUMERIC(18,2), CORP_ROUND_REDUCT SMALLINT,
              CORP_COUNTRYVACANCY SMALLINT, CORP_SHAPKASTAFF VARCHAR(10000),
              CONSTRAINT UQ_CORPORATE_ORG UNIQUE (DEP_ID_INTERNAL));
            COMMIT;)");
        const QString rows[][4] = {
            {"10", "1", "Больница без пароля", ""},
            {"20", "2", "Больница с паролем", HashEntryPassword(ShellPassword)},
            {"30", "3", "Больница со старым паролем", EncodeEntryPasswordOldForm(ShellPassword)},
            {"40", "4", "Больница с испорченным паролем", "cGFz*c3dvcmQ="},
        };
        for (const auto &r : rows)
            ExecSql(tr, "INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_DEF, DEP_DEF_FULL, DEP_ID_INTERNAL, DEP_PASSWORD) "
                        "VALUES (:ID, 0, :DEF, :DEF, :ORG, :PW)",
                    {{"ID", r[0].toInt()}, {"DEF", r[2]}, {"ORG", r[1].toInt()}, {"PW", r[3].isEmpty() ? Value() : Value(r[3])}});
        // a department under the first organisation: never offered at login
        ExecSql(tr, "INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_DEF, DEP_ID_INTERNAL) VALUES (11, 10, 'Терапия', 1)");
        ExecSql(tr, "INSERT INTO CORPORATE (CORP_ID, DEP_ID_INTERNAL, CORP_PERCENTCOUNTRY, CORP_MROT, CORP_ROUND_REDUCT, "
                    "CORP_COUNTRYVACANCY, CORP_SHAPKASTAFF) VALUES (1, 1, 25, 16242.00, 1, 0, 'Утверждаю')");
        ExecSql(tr, "INSERT INTO CORPORATE (CORP_ID, DEP_ID_INTERNAL, CORP_PERCENTCOUNTRY, CORP_MROT) VALUES (2, 2, 15.5, 19242.50)");
        tr.Commit();
    }
};
