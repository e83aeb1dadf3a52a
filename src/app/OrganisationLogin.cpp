/*
 * Holds the login checks without any window, plus the setting that remembers the organisation
 * between logins: CheckLogin returns an outcome whose kind chooses what the window does and whose
 * message is what it shows.
 */
#include "app/OrganisationLogin.h"
#include "session/EntryPassword.h"
#include "platform/SettingsFile.h"

LoginOutcome CheckLogin(const QString &entered, const QString &stored, bool decimalPointIsDot)
{
    LoginOutcome out;
    try {
        // The password is tested first, so a wrong password is reported even where the decimal
        // separator is a comma.
        if (!VerifyEntryPassword(entered, stored)) {
            out.kind = LoginOutcome::WrongPassword;
            out.message = QStringLiteral("Пароль неверный.");
            return out;
        }
    } catch (const Base64Error &e) {
        out.kind = LoginOutcome::BadStoredPassword;
        out.message = QString::fromUtf8(e.what());
        return out;
    }
    if (!decimalPointIsDot) {
        out.kind = LoginOutcome::DecimalConflict;
        out.message = QStringLiteral("Конфликт десятичной точки и запятой. Программа будет закрыта. "
                                     "Выполните повторный запуск программы.");
    }
    return out;
}

int RememberedOrganisation(const SettingsFile &ini)
{
    return ini.ReadInteger(QStringLiteral("WinSelectDep"), QStringLiteral("DEP_ID"), 0);
}

void RememberOrganisation(SettingsFile &ini, int depId)
{
    ini.WriteInteger(QStringLiteral("WinSelectDep"), QStringLiteral("DEP_ID"), depId);
}
