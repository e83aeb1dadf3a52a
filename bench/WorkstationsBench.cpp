// Twenty workstations against one server: simulated clerks (threads, each with its own
// attachment) for a fixed time, then the invariants of bench/WorkstationsLoad.h and the figures
// per action. bench/workstations_bench.sh starts a private server and makes the database.
//   workstations_bench DB ORGANISATION [CLERKS=20] [SECONDS=120]
// DB as the program names it (127.0.0.1/3350:/path/large.fdb); the password from VIRMENA_PASSWORD.
#include "bench/WorkstationsLoad.h"
#include "platform/EmbeddedEngine.h"
#include <QCoreApplication>
#include <cstdio>
#include <fstream>

int main(int argc, char **argv)
{
    PrepareEmbeddedEngine();
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: workstations_bench DB ORGANISATION [CLERKS=20] [SECONDS=120]\n");
        return 2;
    }
    LoadOptions o;
    o.params.databaseName = QString::fromLocal8Bit(argv[1]);
    o.params.password = qEnvironmentVariable("VIRMENA_PASSWORD");
    o.organisationKey = std::atoi(argv[2]);
    if (argc > 3) o.clerks = std::atoi(argv[3]);
    if (argc > 4) o.seconds = std::atoi(argv[4]);
    double load[3] = {0, 0, 0};
    std::ifstream("/proc/loadavg") >> load[0] >> load[1] >> load[2];
    std::printf("load average before: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    const LoadReport r = RunClerks(o);
    std::ifstream("/proc/loadavg") >> load[0] >> load[1] >> load[2];
    std::printf("%s\nload average after: %.2f %.2f %.2f\n", FormatLoadReport(o, r).toUtf8().constData(), load[0], load[1],
                load[2]);
    std::fflush(stdout);
    QuitProcess(r.Ok() ? 0 : 1);
}
