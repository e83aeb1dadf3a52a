#include "db/ServiceManager.h"
#include "db/Database.h"
#include "db/FbApi.h"
#include "platform/StandardInputDetached.h"
#include <QStringList>
#include <algorithm>
#include <optional>
#include <QThread>
#include <ibase.h>

using namespace Firebird;

ServiceManager::ServiceManager(const ServiceParams &params) : m_params(params) {}
ServiceManager::~ServiceManager() = default;

QString ServiceManager::ServiceName() const
{
    QString server = m_params.server.trimmed();
    if (server.isEmpty()) return "service_mgr";
    return BuildDatabaseName(m_params.protocol == 0 ? 3 : m_params.protocol, server, "service_mgr");
}

namespace {

// One attachment to the service manager; detached (or released) on every path.
class ServiceSession {
public:
    ServiceSession(const ServiceParams &p, const QString &name)
    {
        fbapi::Status st;
        fbapi::Xpb spb(IXpbBuilder::SPB_ATTACH);
        spb.Str(isc_spb_user_name, p.userName.toUtf8());
        if (!p.password.isEmpty()) spb.Str(isc_spb_password, p.password.toUtf8());
        spb.Tag(isc_spb_utf8_filename);
        m_svc = fbapi::Provider()->attachServiceManager(st.Get(), name.toUtf8().constData(), spb.Length(), spb.Buffer());
        st.Check();
    }
    ~ServiceSession()
    {
        if (!m_svc) return;
        fbapi::Status st;
        m_svc->detach(st.Get());
        if (st.Failed()) m_svc->release();
    }

    void Start(fbapi::Xpb &spb)
    {
        fbapi::Status st;
        m_svc->start(st.Get(), spb.Length(), spb.Buffer());
        st.Check();
    }

    // Reads the verbose report to the service's real end. An empty line does not mean the end:
    // a restore of a backup cut short asks for the next volume on its standard input and,
    // left alone, "finishes" with an empty database. So the service is also asked whether it
    // wants input (a failure here: nobody is there to answer) and whether it is still running;
    // an error the service ended with comes back from the query and is thrown.
    QStringList ReadLines(const ServiceManager::LineHandler &onLine)
    {
        QStringList all;
        const unsigned char lineItems[] = {isc_info_svc_stdin, isc_info_svc_line};
        const unsigned char runningItem[] = {isc_info_svc_running};
        // a reply buffer of 64 KB makes the embedded service spin; the tool uses a few KB too
        std::vector<unsigned char> buf(16384);
        QStringList recent;  // the last lines, named in the error when the service wants input
        for (;;) {
            fbapi::Status st;
            m_svc->query(st.Get(), 0, nullptr, sizeof lineItems, lineItems, unsigned(buf.size()), buf.data());
            st.Check();
            const Reply r = Parse(buf);
            if (r.malformed) throw DbError(QStringLiteral("Неожиданный ответ службы сервера"));
            for (const QString &line : r.lines) {
                if (onLine) onLine(line);
                all << line;
                recent << line;
                if (recent.size() > 3) recent.removeFirst();
            }
            if (r.stdinRequested > 0)
                throw DbError(QStringLiteral("Служба сервера ожидает ввода (резервная копия неполна или повреждена). ") +
                              recent.join(' ').trimmed());
            if (!r.lines.isEmpty() || r.notReady) continue;
            // No line now: either the end, or the service is busy between lines.
            fbapi::Status st2;
            m_svc->query(st2.Get(), 0, nullptr, sizeof runningItem, runningItem, unsigned(buf.size()), buf.data());
            st2.Check();
            if (!Parse(buf).running) return all;
            QThread::msleep(20);
        }
    }

private:
    struct Reply {
        QStringList lines;
        unsigned stdinRequested = 0;
        bool notReady = false;
        bool running = false;
        bool malformed = false;
    };

    static Reply Parse(const std::vector<unsigned char> &buf)
    {
        Reply r;
        const unsigned char *p = buf.data();
        const unsigned char *end = p + buf.size();
        while (p < end && *p != isc_info_end) {
            const unsigned char item = *p++;
            switch (item) {
            case isc_info_svc_line: {
                if (p + 2 > end) { r.malformed = true; return r; }
                const unsigned len = unsigned(isc_portable_integer(p, 2));
                p += 2;
                if (p + len > end) { r.malformed = true; return r; }
                if (len > 0) r.lines << QString::fromUtf8(reinterpret_cast<const char *>(p), int(len));
                p += len;
                break;
            }
            case isc_info_svc_stdin:
            case isc_info_svc_running: {
                if (p + 4 > end) { r.malformed = true; return r; }
                const unsigned v = unsigned(isc_portable_integer(p, 4));
                p += 4;
                if (item == isc_info_svc_stdin) r.stdinRequested = v;
                else r.running = v != 0;
                break;
            }
            case isc_info_truncated:
            case isc_info_svc_timeout:
            case isc_info_data_not_ready:
                r.notReady = true;
                break;
            default:
                r.malformed = true;
                return r;
            }
        }
        return r;
    }

    IService *m_svc = nullptr;
};

} // namespace

namespace {

// gbak ends its verbose report with these words only when the whole work is done. The embedded
// engine's restore of a cut-short backup asks for the next volume on the process's own console,
// meets end-of-file, prints "Backup incomplete" there and ends the service without an error:
// the report is then all that tells a finished restore from a broken one.
void CheckFinished(const QStringList &lines, const char *finishedWords, const QString &failure)
{
    for (const QString &l : lines)
        if (l.contains(QLatin1String(finishedWords))) return;
    QStringList last = lines.mid(std::max<qsizetype>(0, lines.size() - 3));
    for (QString &l : last) l = l.trimmed();
    throw DbError(failure + (last.isEmpty() ? QString() : QStringLiteral(" Последние строки отчёта: ") + last.join(QStringLiteral("; "))));
}

} // namespace

void ServiceManager::Backup(const QString &databaseFile, const QString &backupFile, const LineHandler &onLine)
{
    std::optional<StandardInputDetached> console;
    if (m_params.server.trimmed().isEmpty()) console.emplace();  // the engine runs in this process
    ServiceSession session(m_params, ServiceName());
    fbapi::Xpb spb(IXpbBuilder::SPB_START);
    spb.Tag(isc_action_svc_backup);
    spb.Str(isc_spb_dbname, databaseFile.toUtf8());
    spb.Str(isc_spb_bkp_file, backupFile.toUtf8());
    spb.Tag(isc_spb_verbose);
    session.Start(spb);
    CheckFinished(session.ReadLines(onLine), "closing file, committing, and finishing",
                  QStringLiteral("Резервная копия не завершена: сервер закончил работу, не дописав её."));
}

void ServiceManager::Restore(const QString &backupFile, const QString &databaseFile, bool replace, const LineHandler &onLine)
{
    std::optional<StandardInputDetached> console;
    if (m_params.server.trimmed().isEmpty()) console.emplace();
    ServiceSession session(m_params, ServiceName());
    fbapi::Xpb spb(IXpbBuilder::SPB_START);
    spb.Tag(isc_action_svc_restore);
    spb.Str(isc_spb_bkp_file, backupFile.toUtf8());
    spb.Str(isc_spb_dbname, databaseFile.toUtf8());
    spb.Int(isc_spb_options, isc_spb_res_create | (replace ? isc_spb_res_replace : 0));
    spb.Tag(isc_spb_verbose);
    session.Start(spb);
    CheckFinished(session.ReadLines(onLine), "finishing, closing, and going home",
                  QStringLiteral("Восстановление не завершено: резервная копия неполна или повреждена."));
}
