/*
 * Produces and checks the organisation entry password in its two stored forms. VerifyEntryPassword
 * picks the form by the leading "$". A hash goes to libsodium's verifier. The earlier form is
 * decoded by Base64DecodeText and DecodeCp1251 and then compared exactly. The UTF-8 copies of
 * typed passwords are wiped after use.
 */
#include "session/EntryPassword.h"
#include "platform/Cp1251.h"
#include <sodium.h>
#include <array>

namespace {

// Value of a Base64 character, -1 for anything else ("=" included: the caller handles it).
int Base64Value(QChar c)
{
    ushort u = c.unicode();
    if (u >= 'A' && u <= 'Z') return u - 'A';
    if (u >= 'a' && u <= 'z') return u - 'a' + 26;
    if (u >= '0' && u <= '9') return u - '0' + 52;
    if (u == '+') return 62;
    if (u == '/') return 63;
    return -1;
}

bool SodiumReady()
{
    // The function-local static runs sodium_init only on the first call; a result of 1 (already
    // initialised) also counts as ready, only -1 does not.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QByteArray Base64DecodeText(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 3 / 4);
    for (qsizetype pos = 0; pos < text.size(); pos += 4) {
        std::array<int, 4> v{};
        int count = 0;  // characters of the group that carry bits
        for (int i = 0; i < 4 && pos + i < text.size(); ++i) {
            QChar c = text[pos + i];
            // An "=" in the first or second place is not taken as padding: Base64Value rejects it
            // and Base64Error is thrown.
            if (c == '=' && i >= 2) break;  // padding ends the group
            int value = Base64Value(c);
            if (value < 0) throw Base64Error();
            v[i] = value;
            ++count;
        }
        // A group of n characters gives n - 1 bytes; one lone character carries no whole byte.
        if (count >= 2) out.append(char((v[0] << 2) | (v[1] >> 4)));
        // Worked example: "TWE=" gives values 19, 22 and 4 with count 3, so two bytes:
        // (19<<2)|(22>>4) = 77 and (6<<4)|(4>>2) = 97.
        if (count >= 3) out.append(char(((v[1] & 0x0F) << 4) | (v[2] >> 2)));
        if (count == 4) out.append(char(((v[2] & 0x03) << 6) | v[3]));
    }
    return out;
}

bool IsHashedEntryPassword(const QString &stored)
{
    return stored.startsWith('$');
}

QString HashEntryPassword(const QString &password)
{
    if (password.isEmpty()) return {};
    if (!SodiumReady()) throw std::runtime_error("libsodium не инициализирована");
    QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), bytes.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        sodium_memzero(bytes.data(), bytes.size());
        throw std::runtime_error("Недостаточно памяти для вычисления пароля");
    }
    sodium_memzero(bytes.data(), bytes.size());
    return QString::fromLatin1(out);
}

bool VerifyEntryPassword(const QString &entered, const QString &stored)
{
    if (stored.isEmpty()) return entered.isEmpty();
    if (entered.isEmpty()) return false;
    if (IsHashedEntryPassword(stored)) {
        // Without libsodium a hashed value cannot be checked, so the entry is refused.
        if (!SodiumReady()) return false;
        QByteArray hash = stored.toLatin1();
        QByteArray bytes = entered.toUtf8();
        bool ok = crypto_pwhash_str_verify(hash.constData(), bytes.constData(), bytes.size()) == 0;
        sodium_memzero(bytes.data(), bytes.size());
        return ok;
    }
    // Earlier form: a character outside the Base64 alphabet throws Base64Error out of this
    // function.
    return DecodeCp1251(Base64DecodeText(stored)) == entered;
}

QString EncodeEntryPasswordOldForm(const QString &password)
{
    return QString::fromLatin1(EncodeCp1251(password).toBase64());
}
