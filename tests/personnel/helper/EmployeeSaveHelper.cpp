// Saves employees one after another through the employee editor's data, each with three posts
// and two allowances on each post, printing "saved N" after each save. The kill test ends it
// with SIGKILL at random moments and looks at what reached the database.
//   employee_save_helper DB ORGANISATION FIRST_NUMBER COUNT
#include "db/Database.h"
#include "personnel/EmployeeEditorData.h"
#include "platform/EmbeddedEngine.h"
#include "tariff/TariffSettings.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    PrepareEmbeddedEngine();
    QCoreApplication app(argc, argv);
    if (argc != 5) return 2;
    const int org = atoi(argv[2]);
    const int first = atoi(argv[3]), count = atoi(argv[4]);
    try {
        Database db;
        ConnectionParams p;
        p.databaseName = QString::fromLocal8Bit(argv[1]);
        db.Attach(p);
        Transaction read(db, Transaction::Kind::Read), write(db, Transaction::Kind::Write);
        // a staff position's department and profession, and two payment kinds
        Statement st(read, "SELECT FIRST 1 S.DEP_ID, S.PROF_ID FROM STAFF S JOIN DEPARTMENT D ON D.DEP_ID = S.DEP_ID "
                           "WHERE D.DEP_ID_INTERNAL = :O ORDER BY S.STF_ID");
        st.Set("O", org);
        st.Open();
        if (!st.Fetch()) return 3;
        const int64_t dep = st.Get(0).toInt64(), prof = st.Get(1).toInt64();
        st.Close();
        std::vector<int64_t> kinds;
        Statement k(read, "SELECT FIRST 2 STIM_ID FROM STIMULATE ORDER BY STIM_ID");
        k.Open();
        while (k.Fetch()) kinds.push_back(k.Get(0).toInt64());
        k.Close();
        if (kinds.size() < 2) return 3;
        const TariffSettings settings = ReadTariffSettings(read, org);
        for (int i = 0; i < count; ++i) {
            EmployeeEditorData ed(read, write, org, settings, QDate::currentDate());
            ed.OpenNew();
            ed.SetEmployeeText("EMP_TAB", QString::number(first + i));
            ed.SetEmployeeText("EMP_FNAME", QStringLiteral("Прерванный"));
            for (int post = 0; post < 3; ++post) {
                ed.AddAssignment();
                ed.ChooseDepartment(dep);
                ed.ChooseProfession(prof);
                ed.SetAssignmentText("EMPS_RATE", "10000");
                ed.SetAssignmentText("EMPS_QUANTRATE", "0.25");
                for (int64_t kind : kinds) {
                    bool added = false;
                    if (ed.AddAllowance(&added) || !added) return 4;
                    ed.DSetEmpsStimulate.SetField("STIM_ID", kind);
                    ed.SetAllowanceText("STIM_SUM", "100");
                    if (ed.PostAllowance()) return 4;
                }
            }
            if (const auto refused = ed.Save()) {
                std::fprintf(stderr, "refused: %s\n", refused->message.toUtf8().constData());
                return 5;
            }
            std::printf("saved %d\n", i);
            std::fflush(stdout);
        }
        read.Commit();
        db.Detach();
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.text().toUtf8().constData());
        return 1;
    }
    QuitProcess(0);
}
