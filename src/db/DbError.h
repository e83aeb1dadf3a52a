#pragma once
// An error of the database layer: the server's whole text, its SQLSTATE and the status codes.
#include <QString>
#include <stdexcept>
#include <vector>
#include <cstdint>

class DbError : public std::runtime_error {
public:
    DbError(const QString &text, const QString &sqlState = {}, std::vector<intptr_t> codes = {}, int sqlCode = 0)
        : std::runtime_error(text.toStdString()), m_text(text), m_sqlState(sqlState), m_codes(std::move(codes)), m_sqlCode(sqlCode) {}

    const QString &text() const { return m_text; }          // the server's text, all lines
    const QString &sqlState() const { return m_sqlState; }  // e.g. "40001" for a lock conflict
    const std::vector<intptr_t> &codes() const { return m_codes; } // isc_* codes of the status vector
    int sqlCode() const { return m_sqlCode; }
    bool hasCode(intptr_t code) const;

private:
    QString m_text;
    QString m_sqlState;
    std::vector<intptr_t> m_codes;
    int m_sqlCode;
};
