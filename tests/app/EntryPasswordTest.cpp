/*
 * Tests Base64DecodeText on padding and rejected characters, then the two stored password forms,
 * an argon2id hash and an older Base64 form, each checked through VerifyEntryPassword. It ends
 * with CheckLogin's outcome kinds and messages.
 */
#include "session/EntryPassword.h"
#include "app/OrganisationLogin.h"
#include "platform/Cp1251.h"
#include <gtest/gtest.h>

TEST(Base64DecodeText, GroupsPaddingAndBadCharacters)
{
    struct Case { const char *text; QByteArray bytes; };
    const Case cases[] = {
        {"", QByteArray()},
        {"YQ==", "a"},              // "=" in the third place: one byte
        {"YWI=", "ab"},             // "=" in the fourth place: two bytes
        {"YWJj", "abc"},
        {"cGFzc3dvcmQ=", "password"},
        {"+/8=", QByteArray("\xfb\xff", 2)},
        {"z+Dw7uv8", QByteArray("\xcf\xe0\xf0\xee\xeb\xfc")},  // "Пароль" in code page 1251
    };
    for (const Case &c : cases) EXPECT_EQ(Base64DecodeText(c.text), c.bytes) << c.text;
    EXPECT_TRUE(VerifyEntryPassword(QStringLiteral("Пароль"), QStringLiteral("z+Dw7uv8")));

    // A character outside the alphabet, a space, a trailing newline, or "=" anywhere but the end
    // all throw Base64Error with one message; a "$"-led hash string is not decodable as the older
    // form either.
    for (const char *bad : {"cGFz*c3dvcmQ=", "YW I=", "YWI=\n", "=YWI", "Y=WI", "$argon"}) {
        try {
            Base64DecodeText(bad);
            ADD_FAILURE() << "decoded " << bad;
        } catch (const Base64Error &e) {
            EXPECT_STREQ(e.what(), "Invalid Base64 Character") << bad;
        }
    }
}

TEST(EntryPassword, BothStoredFormsOfOnePasswordLetTheSameEntryIn)
{
    const QString password = QStringLiteral("Секрет1");
    const QString hashed = HashEntryPassword(password);
    const QString old = EncodeEntryPasswordOldForm(password);

    EXPECT_TRUE(hashed.startsWith(QStringLiteral("$argon2id$"))) << hashed.toStdString();
    // The hashed form must stay within 128 characters to fit the column.
    EXPECT_LE(hashed.size(), 128);  // fits DEP_PASSWORD
    EXPECT_TRUE(IsHashedEntryPassword(hashed));
    EXPECT_FALSE(IsHashedEntryPassword(old));
    EXPECT_NE(HashEntryPassword(password), hashed);  // a fresh salt every time

    for (const QString &stored : {hashed, old}) {
        EXPECT_TRUE(VerifyEntryPassword(password, stored));
        EXPECT_FALSE(VerifyEntryPassword(QStringLiteral("секрет1"), stored));  // case counts
        EXPECT_FALSE(VerifyEntryPassword(QStringLiteral("Секрет"), stored));
        EXPECT_FALSE(VerifyEntryPassword(QStringLiteral("Секрет1 "), stored));
        EXPECT_FALSE(VerifyEntryPassword(QString(), stored));   // empty entry against a password
    }
    // no password: only an empty entry
    EXPECT_EQ(HashEntryPassword(QString()), QString());
    EXPECT_TRUE(VerifyEntryPassword(QString(), QString()));
    EXPECT_FALSE(VerifyEntryPassword(QStringLiteral("x"), QString()));
    // a damaged hash form is a mismatch, not a crash
    EXPECT_FALSE(VerifyEntryPassword(password, QStringLiteral("$argon2id$v=19$broken")));
}

TEST(CheckLogin, OutcomesAndMessages)
{
    const QString old = EncodeEntryPasswordOldForm(QStringLiteral("abc"));
    // The third argument false is the case that yields DecimalConflict once the password is right.
    EXPECT_TRUE(CheckLogin("abc", old, true).IsAccepted());
    EXPECT_TRUE(CheckLogin("", "", true).IsAccepted());

    LoginOutcome wrong = CheckLogin("abd", old, true);
    EXPECT_EQ(wrong.kind, LoginOutcome::WrongPassword);
    EXPECT_EQ(wrong.message, QStringLiteral("Пароль неверный."));
    // A typed password against an empty stored one is simply wrong, not accepted.
    EXPECT_EQ(CheckLogin("typed", "", true).kind, LoginOutcome::WrongPassword);

    // Stored text that cannot be decoded gives BadStoredPassword, carrying the decoder's own error
    // text as its message.
    LoginOutcome bad = CheckLogin("abc", "cGFz*c3dvcmQ=", true);
    EXPECT_EQ(bad.kind, LoginOutcome::BadStoredPassword);
    EXPECT_EQ(bad.message, QStringLiteral("Invalid Base64 Character"));

    // the separator is checked only once the password is right
    EXPECT_EQ(CheckLogin("abd", old, false).kind, LoginOutcome::WrongPassword);
    LoginOutcome comma = CheckLogin("abc", old, false);
    EXPECT_EQ(comma.kind, LoginOutcome::DecimalConflict);
    EXPECT_EQ(comma.message, QStringLiteral("Конфликт десятичной точки и запятой. Программа будет закрыта. "
                                            "Выполните повторный запуск программы."));
}
