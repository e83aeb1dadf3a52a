#pragma once
// The checks of the login window, without the window.
#include <QString>

class SettingsFile;

struct LoginOutcome {
    enum Kind { Accepted, WrongPassword, BadStoredPassword, DecimalConflict };
    Kind kind = Accepted;
    QString message;  // what the window shows; empty when accepted
    bool IsAccepted() const { return kind == Accepted; }
};

// The login command: the password test, then the decimal-separator test.
LoginOutcome CheckLogin(const QString &entered, const QString &stored, bool decimalPointIsDot);

// WinSelectDep/DEP_ID: the organisation shown last (0 when none).
int RememberedOrganisation(const SettingsFile &ini);
void RememberOrganisation(SettingsFile &ini, int depId);
