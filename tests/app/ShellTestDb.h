#pragma once
// A real embedded database with the program's structure and four organisations: no password,
// the hash form, the earlier Base64 form (both of "Секрет1"), and a damaged earlier form.
// The first two have settings rows; the other two have none.
#include "session/EntryPassword.h"
#include "fixtures/SchemaDb.h"

inline const QString ShellPassword = QStringLiteral("Секрет1");

class ShellTestDb : public SchemaTempDb {
public:
    explicit ShellTestDb(const QString &fileName = "shell.fdb") : SchemaTempDb(Content::Schema, fileName)
    {
        Transaction tr(Db(), Transaction::Kind::Write);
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
    QString FilePath() const { return SchemaTempDb::FilePath(); }
};
