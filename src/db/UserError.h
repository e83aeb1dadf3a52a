#pragma once
// A message meant for the user (a refused input, a missing choice, an organisation that is not
// there), as opposed to DbError, which carries the server's own text and codes. The general
// error box shows either; code that must tell them apart catches the one it means.
//   throw UserError(QStringLiteral("Сначала добавьте должность работника"));
#include <QString>
#include <stdexcept>

class UserError : public std::runtime_error {
public:
    explicit UserError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};
