#pragma once
// The organisation's entry password as kept in DEP_PASSWORD. Two stored forms exist:
// - the hash form written now: libsodium's argon2id string (salt and parameters inside),
//   which begins with "$", a character outside the Base64 alphabet;
// - the earlier form, still read: Base64 of the password's bytes in code page 1251.
// An empty or NULL value means the organisation has no password.
#include <QByteArray>
#include <QString>
#include <stdexcept>

// Longest password the change window accepts.
constexpr int MaxEntryPasswordLength = 10;

// Thrown by Base64DecodeText; what() is the text shown to the user.
class Base64Error : public std::runtime_error {
public:
    Base64Error() : std::runtime_error("Invalid Base64 Character") {}
};

// Decodes standard Base64 (groups of four, "=" in the third or fourth place ends a group).
// Throws Base64Error on any character outside the alphabet.
QByteArray Base64DecodeText(const QString &text);

// True when the stored value is in the hash form.
bool IsHashedEntryPassword(const QString &stored);

// The value to store for a new password: the hash form with a fresh random salt, or an
// empty value for an empty password. Throws std::runtime_error when hashing fails (out of memory).
QString HashEntryPassword(const QString &password);

// Does the typed text open an organisation whose stored value is `stored`?
// An empty entry matches only an empty stored value and vice versa. The earlier form is
// compared exactly after decoding; a corrupt earlier form throws Base64Error.
bool VerifyEntryPassword(const QString &entered, const QString &stored);

// The earlier form of a password (for converting old data and for tests).
QString EncodeEntryPasswordOldForm(const QString &password);
