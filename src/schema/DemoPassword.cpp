/*
 * Builds an argon2id password string reproducibly: salt bytes come from DemoRandom seeded with
 * saltSeed, crypto_pwhash computes a 32-byte raw hash, and both are base64-encoded into the
 * crypto_pwhash_str layout.
 */
#include "schema/DemoData.h"
#include "schema/DemoRandom.h"
#include "db/DbError.h"
#include <sodium.h>

QString DemoPasswordHash(const QString &password, uint64_t saltSeed)
{
    // sodium_init returns 1 when already initialised, so only a negative result is a failure.
    if (sodium_init() < 0)
        throw DbError(QStringLiteral("Не удалось инициализировать библиотеку libsodium"));
    // The layout crypto_pwhash_str writes, with our own salt instead of a random one.
    unsigned char salt[crypto_pwhash_SALTBYTES];
    DemoRandom random(saltSeed);
    for (unsigned char &b : salt)
        b = static_cast<unsigned char>(random.Next() & 0xFF);
    unsigned char hash[32];
    const QByteArray text = password.toUtf8();
    const unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash(hash, sizeof hash, text.constData(), static_cast<unsigned long long>(text.size()), salt, ops,
                      mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw DbError(QStringLiteral("Недостаточно памяти для вычисления хэша пароля"));
    // 64 bytes hold the 22-character salt and 43-character hash encodings plus terminator.
    char saltText[64], hashText[64];
    sodium_bin2base64(saltText, sizeof saltText, salt, sizeof salt, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    sodium_bin2base64(hashText, sizeof hashText, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    sodium_memzero(hash, sizeof hash);
    // The memory limit goes into m= in KiB.
    return QStringLiteral("$argon2id$v=19$m=%1,t=%2,p=1$%3$%4")
        .arg(qulonglong(mem / 1024)).arg(ops).arg(QString::fromLatin1(saltText), QString::fromLatin1(hashText));
}
