/*
 * Keeps the process's single session: one database attachment with a read and a write transaction,
 * the organisation list, the chosen organisation and the tariff calculator. Connecting, switching
 * and disconnecting all go through Disconnect, which first unhooks everything bound to the old
 * attachment. The calculator's live data source is rebuilt by LoadTariffSettings whenever the
 * organisation changes. Settings are reread from the file on each use.
 */
#include "session/DMVirmena.h"
#include "session/ConnectionSettings.h"
#include "session/EntryPassword.h"
#include "db/WriteScope.h"
#include "platform/DecimalPoint.h"
#include <QFont>
#include <cassert>

namespace {
// Set by each constructor, so it always points to the session constructed last.
DMVirmena *g_instance = nullptr;
}

DMVirmena::DMVirmena(const QString &settingsFileName) : SettingsFileName(settingsFileName)
{
    g_instance = this;
}

DMVirmena::~DMVirmena()
{
    // Errors are swallowed because a destructor must not throw.
    try { Disconnect(); } catch (...) {}
    // Cleared only when it still points here, so destroying an older session leaves a newer one
    // reachable.
    if (g_instance == this) g_instance = nullptr;
}

DMVirmena &DMVirmena::Instance()
{
    assert(g_instance);
    return *g_instance;
}

DMVirmena *DMVirmena::InstanceOrNull()
{
    return g_instance;
}

// Takes the user name and password from the settings file and replaces only the database name.
ConnectionParams DMVirmena::ParamsFor(const QString &databaseName) const
{
    ConnectionParams p = ReadConnectionParams(Settings());
    p.databaseName = databaseName;
    return p;
}

DMVirmena::StartResult DMVirmena::ConnectFromSettings(QString *error)
{
    const ConnectionParams p = ReadConnectionParams(Settings());
    // An empty name returns before Disconnect, so an existing connection is kept.
    if (p.databaseName.isEmpty()) return StartResult::NoDatabase;
    try {
        Disconnect();
        DBVirmena.Attach(p);
        return StartResult::Connected;
    } catch (const DbError &e) {
        if (error) *error = e.text();
        return StartResult::Failed;
    }
}

// The previous parameters are read before Disconnect, while the database is still attached.
void DMVirmena::SwitchDatabase(const QString &databaseName)
{
    const bool hadDatabase = DBVirmena.IsConnected();
    const ConnectionParams previous = DBVirmena.Params();
    Disconnect();
    try {
        DBVirmena.Attach(ParamsFor(databaseName));
    } catch (const DbError &) {
        if (hadDatabase) {
            // A failed reconnect is ignored so the original error is the one rethrown.
            try { DBVirmena.Attach(previous); } catch (const DbError &) {}
        }
        throw;
    }
}

QString DMVirmena::ConnectedDatabaseName() const
{
    return DBVirmena.IsConnected() ? DBVirmena.Params().databaseName : QString();
}

void DMVirmena::Disconnect()
{
    // These steps run even when nothing is attached, so the tariff state is always cleared.
    DSetDep.Close();
    // the source's prepared statements belong to the attachment that is going
    Tariff.SetSource(nullptr);
    m_tariffSource.reset();
    // -1 matches no organisation, so the next LoadTariffSettings builds a fresh source.
    m_tariffSourceOrganisation = -1;
    Tariff.SetSettings({});
    if (!DBVirmena.IsConnected()) return;
    // The read transaction is committed, or rolled back if the commit fails. Unsaved writes are
    // always rolled back.
    try { ReadTransVirmena.Commit(); } catch (const DbError &) { ReadTransVirmena.Rollback(); }
    WriteTransVirmena.Rollback();
    DBVirmena.Detach();
}

void DMVirmena::EnsureDecimalPoint()
{
    if (!IsDecimalPointDot()) SetProcessDecimalPoint();
}

void DMVirmena::LoadInterfaceFonts(const QFont &mainFont)
{
    Fonts = ReadInterfaceFonts(Settings(), mainFont);
}

void DMVirmena::LoadTariffSettings()
{
    // A new source is built only when there is none or the organisation has changed; otherwise the
    // existing one is reused.
    if (!m_tariffSource || m_tariffSourceOrganisation != OrganisationKey) {
        Tariff.SetSource(nullptr);
        m_tariffSource = std::make_unique<LiveTariffSource>(ReadTransVirmena, OrganisationKey);
        m_tariffSourceOrganisation = OrganisationKey;
        Tariff.SetSource(m_tariffSource.get());
    }
    Tariff.LoadTariffSettings(ReadTransVirmena, OrganisationKey);
}

void DMVirmena::TakeCurrentOrganisation()
{
    // With no current row, the organisation stays as it was.
    if (const OrganisationRow *row = DSetDep.Current()) {
        OrganisationKey = row->depIdInternal;
        OrganisationName = row->depDef;
    }
}

void DMVirmena::SaveEntryPassword(const QString &password)
{
    // Only the hashed form is stored. The update is limited to the organisation's top-level row
    // (DEP_PARENT = 0), and if no such row exists, nothing is changed.
    const QString stored = HashEntryPassword(password);
    WriteScope write(WriteTransVirmena);
    ExecSql(WriteTransVirmena,
            QStringLiteral("UPDATE DEPARTMENT SET DEP_PASSWORD = :DEP_PASSWORD "
                           "WHERE DEP_PARENT = 0 AND DEP_ID_INTERNAL = :DEP_ID_INTERNAL"),
            {{QStringLiteral("DEP_PASSWORD"), stored}, {QStringLiteral("DEP_ID_INTERNAL"), OrganisationKey}});
    write.Commit();
}
