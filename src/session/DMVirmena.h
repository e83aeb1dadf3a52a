#pragma once
// The session: the one database connection of the process, its read and write transactions,
// the organisation list, the session state every window reads, the user's interface fonts and
// the organisation's tariff settings. It lives for the whole run; windows reach it through
// DMVirmena::Instance(). No widget code: windows take what they need from it (ui sits above).
#include "session/OrganisationList.h"
#include "db/Database.h"
#include "db/Money.h"
#include "platform/SettingsFile.h"
#include "tariff/LiveTariffSource.h"
#include "tariff/RoundMoney.h"
#include "tariff/TariffCalculator.h"
#include "session/InterfaceFontSettings.h"
#include <QDate>
#include <QString>
#include <memory>

class QFont;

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
    // Reads Fonts from the settings file; ui/InterfaceFonts sets them on a window.
    void LoadInterfaceFonts(const QFont &mainFont);

    // ---- the tariff computation of the session's organisation (live data: a break or an
    // allowance saved a moment ago counts at once)
    // (Re)reads RuralIncreasePercent and MinimumWage of OrganisationKey (0 and 0 without a settings row).
    void LoadTariffSettings();
    double RuralIncreasePercent() const { return Tariff.RuralIncreasePercent(); }
    Money MinimumWage() const { return Tariff.MinimumWage(); }
    static Money RoundMoney(double x) { return ::RoundMoney(x); }
    static QString MoneyDisplayFormat() { return ::MoneyDisplayFormat(); }

    QDate AdjustedSeniorityStart(int64_t empId, int kind, const QDate &start, const QDate &reportDate) const
    { return Tariff.AdjustedSeniorityStart(empId, kind, start, reportDate); }
    double SeniorityPercent(int64_t empId, int64_t profId, const QDate &start, const QDate &reportDate, int kind) const
    { return Tariff.SeniorityPercent(empId, profId, start, reportDate, kind); }
    // The percentage with the group (SeniorityGroupBegin / SeniorityGroupEnd) it matched.
    TariffCalculator::SeniorityMatch MatchSeniority(int64_t empId, int64_t profId, const QDate &start,
                                                    const QDate &reportDate, int kind) const
    { return Tariff.MatchSeniority(empId, profId, start, reportDate, kind); }
    QString SeniorityText(const QDate &start, int64_t empId, int kind, const QDate &reportDate) const
    { return Tariff.SeniorityText(start, empId, kind, reportDate); }
    static YearsMonthsDaysResult YearsMonthsDays(const QDate &d1, const QDate &d2) { return ::YearsMonthsDays(d1, d2); }
    static int64_t BreakDays(const QDate &a, const QDate &b) { return ::BreakDays(a, b); }

    // Pay as a pure function of the row: the breakdown is returned, nothing is kept.
    PayBreakdown ComputeAssignmentPay(const AssignmentRow &row, const QDate &ordinaryStart, const QDate &reportDate,
                                      const QDate &specialStart, bool withAllowances) const
    { return Tariff.ComputeAssignmentPay(row, ordinaryStart, reportDate, specialStart, withAllowances); }
    PayBreakdown ComputePositionPay(const PositionRow &row, bool withAllowances, double share) const
    { return Tariff.ComputePositionPay(row, withAllowances, share); }
    QString DepartmentBranch(const QString &keys, int mode) const { return Tariff.DepartmentBranch(keys, mode); }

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

    int OrganisationKey = 0;
    QString OrganisationName;
    QDate PeriodBegin, PeriodEnd;
    int FundYear = 0;
    double FundIncreasePercent = 0;
    InterfaceFonts Fonts;
    // The calculator behind the routines above; it reads through ReadTransVirmena for
    // OrganisationKey (LoadTariffSettings binds it to the organisation of the moment).
    TariffCalculator Tariff;

private:
    std::unique_ptr<LiveTariffSource> m_tariffSource;
    int m_tariffSourceOrganisation = -1;
    ConnectionParams ParamsFor(const QString &databaseName) const;
};
