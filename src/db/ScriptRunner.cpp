/*
 * Turns a script's bytes into text (UTF-8 when they decode as such, else code page 1251), cuts the
 * text into statements with Split, and runs them one by one in the bound transaction with Run.
 * Split tracks quotes and comments so that a terminator inside them never ends a statement, and it
 * consumes SET TERM itself. Run classifies each statement by its comment-free, upper-cased head:
 * it handles COMMIT, ROLLBACK and SET AUTODDL on the transaction, skips display-only commands,
 * refuses connection-level ones and executes the rest.
 */
#include "db/ScriptRunner.h"
#include <QStringDecoder>
#include "db/FbApi.h"
#include <QFile>
#include <QRegularExpression>
#include <ibase.h>

namespace {

// Single-byte text of code page 1251 to Unicode (upper half).
const char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Bytes below 0x80 keep their value; each higher byte is looked up in the table at index byte
// minus 0x80, so the result has exactly one character per byte.
QString DecodeCp1251(const QByteArray &bytes)
{
    QString s;
    s.reserve(bytes.size());
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        s += b < 0x80 ? QChar(b) : QChar(kCp1251High[b - 0x80]);
    }
    return s;
}

// Interactive-tool commands that only change how that tool displays things; ignored here.
bool IsDisplayCommand(const QString &upper)
{
    static const QRegularExpression re(
        "^SET\\s+(NAMES|SQL\\s+DIALECT|ECHO|LIST|COUNT|PLAN|PLANONLY|STATS|BAIL|HEADING|WARNINGS|WNG|TIME|BLOBDISPLAY|BLOB|ROWCOUNT|EXPLAIN|MAXROWS|SQLDA_DISPLAY|KEEP_TRAN_PARAMS|PER_TABLE_STATS)\\b");
    return re.match(upper).hasMatch();
}

bool IsDdl(const QString &upper)
{
    // Decides whether AUTODDL commits after the statement; the head is already upper-cased and
    // free of comments, so a leading comment does not hide the keyword.
    static const QRegularExpression re("^(CREATE|ALTER|RECREATE|DROP|DECLARE|COMMENT|GRANT|REVOKE|CREATE\\s+OR\\s+ALTER)\\b");
    return re.match(upper).hasMatch();
}

// The statement's text with its comments removed (strings are left alone).
QString StripComments(const QString &stmt)
{
    QString s;
    const int n = stmt.size();
    for (int i = 0; i < n;) {
        QChar c = stmt[i];
        // A quoted run is copied whole, so comment markers inside strings survive; an unclosed
        // quote copies to the end of the text.
        if (c == '\'' || c == '"') {
            int j = i + 1;
            while (j < n && stmt[j] != c) ++j;
            s += stmt.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == '-' && i + 1 < n && stmt[i + 1] == '-') {
            int j = stmt.indexOf('\n', i);
            // Each comment becomes one space so the words on either side do not join; an unclosed
            // block comment swallows the rest of the statement.
            i = j < 0 ? n : j + 1;
            s += ' ';
        } else if (c == '/' && i + 1 < n && stmt[i + 1] == '*') {
            int j = stmt.indexOf("*/", i + 2);
            i = j < 0 ? n : j + 2;
            s += ' ';
        } else {
            s += c;
            ++i;
        }
    }
    return s;
}

// The statement's words, comments removed, upper-cased: for classification.
QString Head(const QString &stmt) { return StripComments(stmt.left(4000)).simplified().toUpper(); }

} // namespace

ScriptRunner::ScriptRunner(Transaction &tr) : m_tr(tr)
{
    // Committing here keeps work that was pending before binding, even if the script later issues
    // ROLLBACK.
    if (m_tr.IsActive()) m_tr.Commit();
}

QStringList ScriptRunner::Split(const QString &script)
{
    QStringList out;
    QString term = ";";
    QString cur;
    const int n = script.size();
    static const QRegularExpression setTerm("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$", QRegularExpression::CaseInsensitiveOption);
    int i = 0;
    while (i < n) {
        QChar c = script[i];
        if (c == '\'' || c == '"') {
            int j = i + 1;
            while (j < n) {
                if (script[j] == c) {
                    // A doubled quote inside a quoted run is an escaped quote, not its end, so
                    // 'it''s' stays one string.
                    if (j + 1 < n && script[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            cur += script.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (c == '-' && i + 1 < n && script[i + 1] == '-') {
            int j = script.indexOf('\n', i);
            if (j < 0) j = n;
            // The line comment stays in the statement, but its newline is left for the main loop,
            // so a terminator on the next line is still seen.
            cur += script.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == '/' && i + 1 < n && script[i + 1] == '*') {
            int j = script.indexOf("*/", i + 2);
            j = j < 0 ? n : j + 2;
            cur += script.mid(i, j - i);
            i = j;
            continue;
        }
        // Compared as exact text at the current position; quotes and comments were consumed above,
        // so a terminator inside them never matches here.
        if (script.mid(i, term.size()) == term) {
            i += term.size();
            QString stmt = cur.trimmed();
            cur.clear();
            if (stmt.isEmpty()) continue;
            // SET TERM is consumed here: it changes how the rest is split.
            QString head = Head(stmt);
            auto m = setTerm.match(head);
            if (m.hasMatch()) {
                // the new terminator as written, comments around the command left out
                term = StripComments(stmt).simplified().section(' ', 2, 2);
                continue;
            }
            out << stmt;
            continue;
        }
        cur += c;
        ++i;
    }
    QString rest = cur.trimmed();
    if (!rest.isEmpty() && !Head(rest).isEmpty()) out << rest;  // last statement without its terminator
    return out;
}

int ScriptRunner::Run(const QString &script)
{
    bool autoDdl = false;
    int executed = 0;
    for (const QString &stmt : Split(script)) {
        QString head = Head(stmt);
        if (head.isEmpty()) continue;  // only comments
        static const QRegularExpression commit("^COMMIT(\\s+WORK)?$");
        static const QRegularExpression rollback("^ROLLBACK(\\s+WORK)?$");
        static const QRegularExpression autoddl("^SET\\s+AUTODDL(\\s+(ON|OFF))?$");
        // COMMIT and ROLLBACK act on the bound transaction itself instead of being sent as SQL,
        // and they count towards the returned number.
        if (commit.match(head).hasMatch()) { m_tr.Commit(); ++executed; continue; }
        if (rollback.match(head).hasMatch()) { m_tr.Rollback(); ++executed; continue; }
        if (auto m = autoddl.match(head); m.hasMatch()) {
            // A bare SET AUTODDL toggles the setting; with ON or OFF it sets it. Neither this
            // command nor the display commands are counted.
            autoDdl = m.captured(2).isEmpty() ? !autoDdl : m.captured(2) == "ON";
            continue;
        }
        if (IsDisplayCommand(head)) continue;
        // Refused before this statement runs; statements already executed stay as they are.
        if (head.startsWith("CONNECT ") || head.startsWith("CREATE DATABASE") || head.startsWith("CREATE SCHEMA")
            || head.startsWith("DROP DATABASE") || head.startsWith("SET TRANSACTION"))
            throw DbError("Команда не допускается в скрипте обновления: " + stmt.left(200));
        Statement s(m_tr, stmt, Statement::Parse::Raw);
        s.Execute();
        ++executed;
        // With AUTODDL on, each DDL statement is committed at once rather than at the script's
        // next COMMIT.
        if (autoDdl && IsDdl(head)) m_tr.Commit();
    }
    return executed;
}

int ScriptRunner::RunFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError("Не удалось прочитать файл скрипта " + path + ": " + f.errorString());
    return Run(DecodeScriptText(f.readAll()));
}

QString ScriptRunner::DecodeScriptText(const QByteArray &bytes)
{
    // A byte-order mark, or bytes that are valid UTF-8 with at least one character above ASCII,
    // mean UTF-8: text in code page 1251 with Cyrillic letters is practically never valid UTF-8.
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    // Pure ASCII skips the UTF-8 test, since both decodings give the same text.
    bool nonAscii = false;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) { nonAscii = true; break; }
    if (nonAscii) {
        // Stateless, so an incomplete sequence at the end counts as an error instead of being held
        // back for more input.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError()) return text;
    }
    // Bytes that are not valid UTF-8, and plain ASCII, are read as code page 1251.
    return DecodeCp1251(bytes);
}
