/*
 * Runs a structure-update script and writes its row into SCRIPTFULFIL within the same transaction,
 * and prepares the text columns of that row. The outcome texts stored by RunUpdateScript pass
 * through ScriptLogNodeText, which cuts them to ScriptLogTextLength and replaces characters
 * outside the code page table. ScriptOutcomeMessage and ScriptLogFailureMessage turn a
 * ScriptRunOutcome into the user's messages, and SetUpScriptLogData gives a DataSet the log's
 * query and key.
 */
#include "maintenance/core/UpdateScriptRun.h"
#include "db/DataSet.h"
#include "db/ScriptRunner.h"
#include <QDateTime>
#include <QFileInfo>

namespace {
// Characters of code page 1251 above 0x7F other than the Cyrillic letters А..я.
const char16_t kCp1251Extra[] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x2122, 0x0459,
    0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491,
    0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

bool InWin1251(QChar c)
{
    const char16_t u = c.unicode();
    // ASCII and the contiguous Cyrillic block are accepted without a search; any other character
    // is looked up one by one in the table above.
    if (u < 0x80 || (u >= 0x0410 && u <= 0x044F)) return true;
    for (char16_t e : kCp1251Extra)
        if (e == u) return true;
    return false;
}
}

QString ScriptLogNodeText(const QString &outcome)
{
    QString text = outcome.left(ScriptLogTextLength);
    // A cut that ends on a high surrogate drops it, so half of a pair is never kept: a
    // 600-character text keeps 500 characters, or 499 when the 500th is a high surrogate.
    if (text.size() == ScriptLogTextLength && text.back().isHighSurrogate()) text.chop(1);
    for (QChar &c : text)
        if (!InWin1251(c)) c = QChar('?');
    return text;
}

QString ScriptOutcomeMessage(const ScriptRunOutcome &r)
{
    return r.succeeded ? QStringLiteral("Выполнение завершилось успешно")
                       : QStringLiteral("Возникла ошибка при выполнении скрипта ") + r.outcomeText;
}

QString ScriptLogFailureMessage(const ScriptRunOutcome &r)
{
    return QStringLiteral("Возникла ошибка записи информации о выполнении скрипта ") + r.logError;
}

ScriptRunOutcome RunUpdateScript(Transaction &tr, const QString &path,
                                 const std::function<void(const ScriptRunOutcome &)> &beforeLog)
{
    ScriptRunOutcome r;
    try {
        ScriptRunner runner(tr);
        runner.RunFile(path);
        // The runner may leave the transaction active or not; committing only when it is active
        // avoids committing a transaction that is not running.
        if (tr.IsActive()) tr.Commit();
        r.succeeded = true;
        r.outcomeText = QStringLiteral("Выполнено");
    } catch (const DbError &e) {
        r.outcomeText = e.text();
    } catch (const std::exception &e) {
        // Failures that are not DbError keep the text of what(), read in the local 8-bit encoding.
        r.outcomeText = QString::fromLocal8Bit(e.what());
    }
    // Called whatever the outcome, before any log statement runs.
    if (beforeLog) beforeLog(r);

    // The log row goes into the same transaction, so that what the script did before a failure
    // is committed with it.
    try {
        const QDateTime now = QDateTime::currentDateTime();
        // The row's key comes from the generator on the same transaction.
        const int64_t id = NextGeneratorValue(tr, QStringLiteral("GEN_SCRIPTFULFIL"));
        ExecSql(tr,
                QStringLiteral("INSERT INTO SCRIPTFULFIL (SCR_ID, SCR_SCRIPTNAME, SCR_DATE, SCR_TIME, SCR_NODE) "
                               "VALUES (:SCR_ID, :SCR_SCRIPTNAME, :SCR_DATE, :SCR_TIME, :SCR_NODE)"),
                {{"SCR_ID", Value(id)},
                 {"SCR_SCRIPTNAME", Value(ScriptLogNodeText(QFileInfo(path).absoluteFilePath()))},
                 {"SCR_DATE", Value(now.date())},
                 {"SCR_TIME", Value(now.time())},
                 {"SCR_NODE", Value(ScriptLogNodeText(r.outcomeText))}});
        tr.Commit();
        r.logged = true;
    } catch (const DbError &e) {
        r.logError = e.text();
        // The unwritten row is gone with its failed statement; the script's own work stands.
        try { tr.Commit(); } catch (const DbError &) {}
    }
    return r;
}

void SetUpScriptLogData(DataSet &data)
{
    // SCR_ID settles two runs logged within the same moment
    data.SetSelectSql(QStringLiteral("SELECT SCR_ID, SCR_SCRIPTNAME, SCR_DATE, SCR_TIME, SCR_NODE FROM SCRIPTFULFIL "
                                     "ORDER BY SCR_DATE, SCR_TIME, SCR_ID"));
    // SCR_ID is the key by which rows of this data set are identified.
    data.SetKey(QStringLiteral("SCR_ID"));
}
