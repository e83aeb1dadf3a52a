#pragma once
// The session: the one database connection of the process, its read and write transactions,
// the organisation list, the session state every window reads, the user's interface fonts and
// the organisation's tariff settings. It lives for the whole run; windows reach it through
// DMVirmena::Instance(). No widget code here beyond applying fonts to a given window.
#include "app/OrganisationList.h"
#include "db/Database.h"
#include "db/Money.h"
#include "platform/SettingsFile.h"
#include "ui/InterfaceFonts.h"
#include <QDate>
#include <QString>

class QFont;
class QWidget;

class DMVirmena {
public:
    // Binds the session to its settings file; connects to nothing yet.
    explicit DMVirmena(const QString &settingsFileName);
    ~DMVirmena();
    DMVirmena(const DMVirmena &) = delete;
    DMVirmena &operator=(const DMVirmena &) = delete;

    // The session of the process (the last one made); undefined before one exists.
    static DMVirmena &Instance();
    static DMVirmena *InstanceOrNull();

    // ---- connection
    enum class StartResult { Connected, NoDatabase, Failed };
    // Start steps 2-3: reads PATHDB and connects. The error text goes to `error` on failure.
    StartResult ConnectFromSettings(QString *error = nullptr);
    // Connects to another database (full name, with the credentials of the settings file):
    // ends both transactions, detaches, attaches. When the new database cannot be opened the
    // previous one is attached again, so the session never stays without its database, and
    // the error is thrown.
    void SwitchDatabase(const QString &databaseName);
    bool IsConnected() const { return DBVirmena.IsConnected(); }
    // The name as handed to the connection (shown in the main window's status bar).
    QString ConnectedDatabaseName() const;
    // Ends both transactions and detaches.
    void Disconnect();

    SettingsFile Settings() const { return SettingsFile(SettingsFileName); }

    // Sets the process-wide decimal separator back to "." when something changed it.
    static void EnsureDecimalPoint();

    // ---- interface fonts
    void LoadInterfaceFonts(const QFont &mainFont);
    void ApplyInterfaceFonts(QWidget *window) const;

    // ---- tariff settings of OrganisationKey (0 and 0 when the organisation has no settings row)
    void LoadTariffSettings();

    // ---- the session's organisation
    // Takes the current row of DSetDep into OrganisationKey and OrganisationName.
    void TakeCurrentOrganisation();
    // Stores the entry password of OrganisationKey (the hash form, or empty for none) through
    // the write transaction; rolls back and rethrows on failure.
    void SaveEntryPassword(const QString &password);

    // ---- members named as every window knows them
    QString SettingsFileName;
    Database DBVirmena;
    Transaction ReadTransVirmena{DBVirmena, Transaction::Kind::Read};
    Transaction WriteTransVirmena{DBVirmena, Transaction::Kind::Write};
    OrganisationList DSetDep;

    int SelectionMade = 0;      // a choice was confirmed (connection dialog, choose mode)
    int OpenMode = 0;           // 3 choose mode, 4 browse mode from the main menu
    QString SelectedKey;
    int64_t SelectedDepartmentKey = 0;
    Money SelectedSalary;
    int OrganisationKey = 0;
    QString OrganisationName;
    double RuralIncreasePercent = 0;
    Money MinimumWage;
    QDate PeriodBegin, PeriodEnd;
    int FundYear = 0;
    double FundIncreasePercent = 0;
    InterfaceFonts Fonts;

private:
    ConnectionParams ParamsFor(const QString &databaseName) const;
};
