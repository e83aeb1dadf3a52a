#pragma once
// The organisation's settings row in CORPORATE (the rural increase, the minimum wage and the
// header of the staff schedule) with its field rules, without a window: what "Справочник общего
// назначения" (FormCorporate) edits. The row comes with the database; it is only changed here,
// never inserted or deleted.
#include "db/Money.h"
#include "db/Value.h"
#include <QString>
#include <optional>

class Transaction;

class CorporateSettings {
public:
    static constexpr int MaxHeaderLength = 10000;

    // A refused entry: the message and the column it belongs to.
    struct FieldError {
        QString message;
        QString column;
    };

    // Reads the organisation's row; false (and nothing to edit) when it has none.
    bool Load(Transaction &read, int organisationKey);
    bool Exists() const { return m_exists; }
    bool Modified() const { return m_modified; }

    // Entries as the user types them. A refused entry changes nothing.
    std::optional<FieldError> SetPercentText(const QString &text);
    std::optional<FieldError> SetMinimumWageText(const QString &text);  // rounded to two decimals
    std::optional<FieldError> SetHeaderText(const QString &text);

    QString HeaderText() const { return m_header.toString(); }
    Value Percent() const { return m_percent; }
    Value MinimumWage() const { return m_mrot; }

    // Writes the five columns of the organisation's row (the two flags as they were read) and
    // commits; nothing happens when nothing changed. On failure rolls back and throws, and
    // the entries stay for another try.
    void Post(Transaction &write);
    // Drops the changes: the values read come back.
    void Cancel();

private:
    bool m_exists = false;
    bool m_modified = false;
    int m_organisationKey = 0;
    Value m_countryVacancy, m_roundReduct;  // flags: carried, never shown
    Value m_percent, m_header, m_mrot;
    Value m_readPercent, m_readHeader, m_readMrot;
};
