#include "db/ServiceManager.h"
#include "db/Database.h"
#include "db/FbApi.h"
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

    // Reads the verbose report until the service says it has ended.
    void ReadLines(const ServiceManager::LineHandler &onLine)
    {
        const unsigned char items[] = {isc_info_svc_line};
        // a reply buffer of 64 KB makes the embedded service spin; the tool uses a few KB too
        std::vector<unsigned char> buf(16384);
        for (;;) {
            fbapi::Status st;
            m_svc->query(st.Get(), 0, nullptr, sizeof items, items, unsigned(buf.size()), buf.data());
            st.Check();
            const unsigned char *p = buf.data();
            const unsigned char *end = p + buf.size();
            bool gotLine = false, ended = false;
            while (p < end && *p != isc_info_end) {
                unsigned char item = *p++;
                if (item == isc_info_svc_line) {
                    if (p + 2 > end) { ended = true; break; }
                    unsigned len = unsigned(isc_portable_integer(p, 2));
                    p += 2;
                    if (len == 0) { ended = true; break; }
                    if (onLine) onLine(QString::fromUtf8(reinterpret_cast<const char *>(p), int(len)));
                    p += len;
                    gotLine = true;
                } else if (item == isc_info_truncated || item == isc_info_svc_timeout || item == isc_info_data_not_ready) {
                    gotLine = true;  // ask again
                    break;
                } else {
                    ended = true;
                    break;
                }
            }
            if (ended || !gotLine) return;
        }
    }

private:
    IService *m_svc = nullptr;
};

} // namespace

void ServiceManager::Backup(const QString &databaseFile, const QString &backupFile, const LineHandler &onLine)
{
    ServiceSession session(m_params, ServiceName());
    fbapi::Xpb spb(IXpbBuilder::SPB_START);
    spb.Tag(isc_action_svc_backup);
    spb.Str(isc_spb_dbname, databaseFile.toUtf8());
    spb.Str(isc_spb_bkp_file, backupFile.toUtf8());
    spb.Tag(isc_spb_verbose);
    session.Start(spb);
    session.ReadLines(onLine);
}

void ServiceManager::Restore(const QString &backupFile, const QString &databaseFile, bool replace, const LineHandler &onLine)
{
    ServiceSession session(m_params, ServiceName());
    fbapi::Xpb spb(IXpbBuilder::SPB_START);
    spb.Tag(isc_action_svc_restore);
    spb.Str(isc_spb_bkp_file, backupFile.toUtf8());
    spb.Str(isc_spb_dbname, databaseFile.toUtf8());
    spb.Int(isc_spb_options, isc_spb_res_create | (replace ? isc_spb_res_replace : 0));
    spb.Tag(isc_spb_verbose);
    session.Start(spb);
    session.ReadLines(onLine);
}
