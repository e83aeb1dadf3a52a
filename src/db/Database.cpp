/*
 * Wraps the Firebird object client API for the rest of the program. fbapi holds the master,
 * dispatcher and util interfaces, created once on first use; Status turns a failed status vector
 * into a DbError, and Xpb builds parameter blocks. Database attaches or creates a file and records
 * a lock-folder claim per instance in a process-wide map. Transaction starts a read-committed
 * no-wait transaction lazily, the first time its handle is asked for. Statement rewrites :NAME
 * parameters to "?", prepares at construction (which needs a connected Database and starts the
 * transaction), encodes bound Values through FillInput at Open or Execute, and decodes the fetched
 * row buffer in Get.
 */
#include "db/Database.h"
#include "db/DatabaseInUse.h"
#include "db/FbApi.h"
#include "db/ScaledInt.h"
#include "platform/EmbeddedEngine.h"
#include <firebird/Interface.h>
#include <ibase.h>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <mutex>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Firebird;

// ---------------------------------------------------------------- client library access

namespace fbapi {

IMaster *Master()
{
    // A function-local static, initialised once on first call and never released.
    static IMaster *master = fb_get_master_interface();
    return master;
}

IProvider *Provider()
{
    static IProvider *provider = Master()->getDispatcher();
    return provider;
}

IUtil *Util()
{
    static IUtil *util = Master()->getUtilInterface();
    return util;
}

// Collects the formatted message, the SQLSTATE, every isc_arg_gds code and the SQLCODE into one
// DbError. hasCode later searches those codes.
DbError Status::ToError()
{
    const intptr_t *vector = m_status->getErrors();
    char buf[4096];
    // One byte is held back and the returned length is clamped, so the terminator always lands
    // inside the buffer.
    unsigned n = Util()->formatStatus(buf, sizeof(buf) - 1, m_status);
    buf[std::min<unsigned>(n, sizeof(buf) - 1)] = 0;
    // the client library formats in the connection's character set (UTF8 here)
    QString text = QString::fromUtf8(buf).trimmed();
    // SQLSTATE has five characters. The sixth zero byte ends the string.
    char state[6] = {0};
    fb_sqlstate(state, reinterpret_cast<const ISC_STATUS *>(vector));
    std::vector<intptr_t> codes;
    // The status vector is a sequence of kind/value entries ended by isc_arg_end. Each code-kind
    // entry contributes its value as an error code.
    for (const intptr_t *p = vector; *p != isc_arg_end;) {
        intptr_t kind = *p++;
        if (kind == isc_arg_gds) codes.push_back(*p);
        if (kind == isc_arg_cstring) { ++p; ++p; continue; }  // length, pointer
        ++p;
    }
    int sqlCode = isc_sqlcode(reinterpret_cast<const ISC_STATUS *>(vector));
    // An empty formatted text is replaced by a generic message, so a DbError never carries empty
    // text.
    return DbError(text.isEmpty() ? QStringLiteral("Ошибка базы данных") : text, QString::fromLatin1(state, 5).trimmed(),
                   std::move(codes), sqlCode);
}

void Status::Check()
{
    // The status is cleared before the throw so that the same Status object can be used again.
    // ThreadStatus relies on this.
    if (!Failed()) return;
    DbError e = ToError();
    Clear();
    throw e;
}

Xpb::Xpb(unsigned kind)
{
    // The builder starts with no initial buffer. A failure throws here.
    m_b = Util()->getXpbBuilder(m_st.Get(), kind, nullptr, 0);
    m_st.Check();
}

Xpb::~Xpb()
{
    if (m_b) m_b->dispose();
}

// Each insert checks the status at once and returns *this, so tags can be chained.
Xpb &Xpb::Tag(unsigned char tag) { m_b->insertTag(m_st.Get(), tag); m_st.Check(); return *this; }
Xpb &Xpb::Int(unsigned char tag, int value) { m_b->insertInt(m_st.Get(), tag, value); m_st.Check(); return *this; }
Xpb &Xpb::Str(unsigned char tag, const QByteArray &value)
{
    // Inserts the bytes as a zero-terminated string.
    m_b->insertString(m_st.Get(), tag, value.constData());
    m_st.Check();
    return *this;
}
const unsigned char *Xpb::Buffer() { auto r = m_b->getBuffer(m_st.Get()); m_st.Check(); return r; }
unsigned Xpb::Length() { auto r = m_b->getBufferLength(m_st.Get()); m_st.Check(); return r; }

} // namespace fbapi

void QuitProcess(int exitCode)
{
    // std::_Exit runs no destructors and no atexit handlers, so the standard streams are flushed
    // by hand first.
    std::fflush(stdout);
    std::fflush(stderr);
    // No engine shutdown call here: it races the same service threads (seen crashing more often).
    // Committed work is already on disk; the open files go with the process.
    std::_Exit(exitCode);
}

bool DbError::hasCode(intptr_t code) const
{
    // A linear search over the codes that ToError collected.
    return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end();
}

// ---------------------------------------------------------------- names

QString BuildDatabaseName(int protocol, const QString &server, const QString &path)
{
    // Example: protocol 3, server "srv", path "/db/a.fdb" gives "srv:/db/a.fdb". Protocol 2 gives
    // "srv@/db/a.fdb", and protocol 1 gives "\\srv\/db/a.fdb". Any other protocol returns the path
    // alone.
    switch (protocol) {
    case 1: return "\\\\" + server + "\\" + path;
    case 2: return server + "@" + path;
    case 3: return server + ":" + path;
    default: return path;
    }
}

// ---------------------------------------------------------------- Database

Database::Database() = default;

Database::~Database()
{
    // A destructor must not throw, so detach failures are swallowed here.
    try { Detach(); } catch (...) {}
}

namespace {
void FillDpb(fbapi::Xpb &dpb, const ConnectionParams &p)
{
    // The user name is always sent. Password and role are sent only when non-empty.
    dpb.Str(isc_dpb_user_name, p.userName.toUtf8());
    if (!p.password.isEmpty()) dpb.Str(isc_dpb_password, p.password.toUtf8());
    if (!p.role.isEmpty()) dpb.Str(isc_dpb_sql_role_name, p.role.toUtf8());
    // A UTF8 connection character set, which matches the UTF-8 decoding of messages and text
    // columns in this file.
    dpb.Str(isc_dpb_lc_ctype, "UTF8");
    dpb.Tag(isc_dpb_utf8_filename);
}
}

bool IsDatabaseInUse(const DbError &e)
{
    // Attach passes a synthesized isc_already_opened through InUseError, so the same test
    // recognises both the server's error and the lock-folder case.
    return e.hasCode(isc_already_opened);
}

namespace {
const char *const InUseLead = "открыта другой программой, которая не допускает совместной работы с ней";
}

QString DatabaseInUseMessage(const QString &errorText)
{
    // Keeps the text before the first blank line. It is returned only when it has the shape
    // InUseError builds, so an error that came through InUseError yields its lead paragraph, and
    // anything else yields an empty string.
    const QString first = errorText.section(QStringLiteral("\n\n"), 0, 0);
    return first.startsWith(QStringLiteral("База данных ")) && first.contains(QString::fromUtf8(InUseLead)) ? first : QString();
}

namespace {
// Another program holds the file in the engine's single-process mode (or holds it shared
// while this process could not be): the server's English "I/O error during lock" tells the
// user nothing, so say which program to close.
DbError InUseError(const DbError &e, const QString &databaseName)
{
    // Holders are looked up only when the name exists as a local file. A remote or misspelt name
    // goes straight to the generic hint.
    const QStringList holders = QFileInfo::exists(databaseName) ? ProgramsUsingFile(databaseName) : QStringList();
    QString text = QStringLiteral("База данных \"%1\" ").arg(QDir::toNativeSeparators(databaseName)) + QString::fromUtf8(InUseLead);
    if (!holders.isEmpty())
        text += QStringLiteral(": %1. Закройте эту программу и повторите.").arg(holders.join(QStringLiteral(", ")));
    else
        text += QStringLiteral(" (например, isql-fb, gbak или сервер Firebird на этом компьютере). "
                               "Закройте её и повторите или работайте с базой через сервер.");
    // The original text is kept after a blank line, along with the state, codes and SQLCODE, so
    // hasCode and IsDatabaseInUse still work on the new error.
    return DbError(text + QStringLiteral("\n\n") + e.text(), e.sqlState(), e.codes(), e.sqlCode());
}
}

namespace {
// The lock-folder claim of each attached database, kept here rather than in Database so that
// the class every layer includes does not carry platform code.
std::mutex claimsMutex;
std::map<const Database *, LockFolderClaim> &Claims()
{
    // Allocated on the heap and never freed, so no static destructor runs on it at exit. Entries
    // are keyed by the Database's address.
    static auto *claims = new std::map<const Database *, LockFolderClaim>;  // outlives every Database
    return *claims;
}
void KeepClaim(const Database *db, LockFolderClaim claim)
{
    const std::lock_guard<std::mutex> lock(claimsMutex);
    // Only a held claim is stored. An unheld one is destroyed when this function returns.
    if (claim.Held()) Claims()[db] = std::move(claim);
}
void DropClaim(const Database *db)
{
    const std::lock_guard<std::mutex> lock(claimsMutex);
    Claims().erase(db);
}
}

// The previous connection is detached before anything else. The claim is taken before attaching
// and kept only after attachDatabase succeeds; on any throw the local claim is destroyed on
// leaving scope.
void Database::Attach(const ConnectionParams &params)
{
    Detach();
    bool otherLockFolder = false;
    LockFolderClaim claim(params.databaseName, &otherLockFolder);
    if (otherLockFolder) {
        // both would open the file shared, each with locks the other never sees
        const QString lockDir = qEnvironmentVariable("FIREBIRD_LOCK", QStringLiteral("/tmp/firebird"));
        throw InUseError(DbError(QStringLiteral("The file is open in a process whose Firebird lock folder (FIREBIRD_LOCK) is not %1.").arg(lockDir),
                                 {}, {isc_already_opened}),
                         params.databaseName);
    }
    fbapi::Status st;
    fbapi::Xpb dpb(IXpbBuilder::DPB);
    FillDpb(dpb, params);
    // The path is sent as UTF-8, which isc_dpb_utf8_filename in FillDpb tells the server.
    m_att = fbapi::Provider()->attachDatabase(st.Get(), params.databaseName.toUtf8().constData(), dpb.Length(), dpb.Buffer());
    try {
        st.Check();
    } catch (const DbError &e) {
        // Only the already-opened error is reworded. Every other error propagates unchanged.
        if (IsDatabaseInUse(e)) throw InUseError(e, params.databaseName);
        throw;
    }
    m_params = params;
    KeepClaim(this, std::move(claim));
}

void Database::Create(const ConnectionParams &params, int pageSize)
{
    Detach();
    fbapi::Status st;
    fbapi::Xpb dpb(IXpbBuilder::DPB);
    FillDpb(dpb, params);
    // The file's default character set is WIN1251 while the connection speaks UTF8. Dialect 3
    // matches kDialect used when preparing, and the page size is the caller's.
    dpb.Str(isc_dpb_set_db_charset, "WIN1251");
    dpb.Int(isc_dpb_sql_dialect, 3);
    dpb.Int(isc_dpb_page_size, pageSize);
    m_att = fbapi::Provider()->createDatabase(st.Get(), params.databaseName.toUtf8().constData(), dpb.Length(), dpb.Buffer());
    st.Check();
    m_params = params;
    KeepClaim(this, LockFolderClaim(params.databaseName, nullptr));  // a new file: no one else has it
}

// Returns at once when there is no connection.
void Database::Detach()
{
    if (!m_att) return;
    fbapi::Status st;
    m_att->detach(st.Get());
    // The claim is dropped whether or not the detach succeeded.
    DropClaim(this);
    if (st.Failed()) {
        DbError e = st.ToError();
        // the handle is unusable after a failed detach caused by a lost connection; release it
        m_att->release();
        m_att = nullptr;
        throw e;
    }
    // After a successful detach only the pointer is cleared.
    m_att = nullptr;
}

void Database::Drop()
{
    // On failure Check throws before the handle and claim are cleared, so the object still counts
    // as connected.
    if (!m_att) return;
    fbapi::Status st;
    m_att->dropDatabase(st.Get());
    st.Check();
    m_att = nullptr;
    DropClaim(this);
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Database &db, Kind kind) : m_db(db), m_kind(kind) {}

Transaction::~Transaction()
{
    // Rollback itself releases the handle on failure. The catch covers a handle still set after
    // any other throw.
    try { Rollback(); } catch (...) {
        if (m_tr) { m_tr->release(); m_tr = nullptr; }
    }
}

void Transaction::Start()
{
    if (m_tr) return;
    if (!m_db.IsConnected()) throw DbError("Нет подключения к базе данных");
    fbapi::Status st;
    fbapi::Xpb tpb(IXpbBuilder::TPB);
    // Read or write access comes from Kind. Both kinds use the same remaining options.
    tpb.Tag(m_kind == Kind::Read ? isc_tpb_read : isc_tpb_write);
    // With nowait, a conflict with another transaction's uncommitted change fails at once with a
    // conflict error instead of waiting.
    tpb.Tag(isc_tpb_nowait);
    tpb.Tag(isc_tpb_read_committed);
    // With read_committed and rec_version, reads see the latest committed version of a row.
    tpb.Tag(isc_tpb_rec_version);
    m_tr = m_db.Handle()->startTransaction(st.Get(), tpb.Length(), tpb.Buffer());
    st.Check();
}

void Transaction::Commit()
{
    if (!m_tr) return;
    fbapi::Status st;
    m_tr->commit(st.Get());
    st.Check();  // on failure the transaction stays active: the caller may roll it back
    m_tr = nullptr;
}

void Transaction::CommitRetaining()
{
    if (!m_tr) return;
    fbapi::Status st;
    // The handle stays set and the transaction stays open after the commit.
    m_tr->commitRetaining(st.Get());
    st.Check();
}

void Transaction::Rollback()
{
    if (!m_tr) return;
    fbapi::Status st;
    m_tr->rollback(st.Get());
    // On failure the handle is released and cleared before throwing, so m_tr is null afterwards
    // either way.
    if (st.Failed()) {
        DbError e = st.ToError();
        m_tr->release();
        m_tr = nullptr;
        throw e;
    }
    m_tr = nullptr;
}

ITransaction *Transaction::Handle()
{
    // Every use of the handle starts the transaction if it is not yet started. This is how
    // statements start it implicitly.
    Start();
    return m_tr;
}

void Transaction::Adopt(ITransaction *tr)
{
    // Takes over an outside transaction handle. A different current one is rolled back first; if
    // that rollback throws, tr is not adopted.
    if (tr == m_tr) return;
    if (m_tr) Rollback();
    m_tr = tr;
}

// ---------------------------------------------------------------- named parameters

QString ReplaceNamedParameters(const QString &sql, QStringList &names)
{
    names.clear();
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    auto identStart = [](QChar c) { return c.isLetter() || c == '_'; };
    auto identChar = [](QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; };
    for (int i = 0; i < n;) {
        QChar c = sql[i];
        if (c == '\'' || c == '"') {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            // For an unclosed quote j reaches n, and mid clamps to the end of the text. i then
            // passes n and ends the loop.
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            int j = sql.indexOf('\n', i);
            if (j < 0) j = n;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            int j = sql.indexOf("*/", i + 2);
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n && identStart(sql[i + 1]) && (i == 0 || !identChar(sql[i - 1]))) {
            int j = i + 1;
            while (j < n && identChar(sql[j])) ++j;
            names << sql.mid(i + 1, j - i - 1).toUpper();
            out += '?';
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// ---------------------------------------------------------------- Statement

namespace {
constexpr int kDialect = 3;

using ScaledInt::Pow10;

int64_t RescaleRound(int64_t v, int from, int to)
{
    // Raising the scale multiplies: 125 at scale 2 becomes 12500 at scale 4. Lowering it goes
    // through ScaledInt::DivRound, so 12345 at scale 4 becomes DivRound(12345, 100) at scale 2.
    if (to >= from) return v * Pow10(to - from);
    return ScaledInt::DivRound(v, Pow10(from - to));
}

DbError ConversionError(const QString &what)
{
    // Tagged with SQLSTATE 22018.
    return DbError("Неверное значение параметра: " + what, "22018");
}

DbError OverflowError()
{
    // Tagged with SQLSTATE 22003, the SQL standard's "numeric value out of range". The text has
    // the same two-line shape as the server's own message.
    return DbError("arithmetic exception, numeric overflow, or string truncation\n-numeric value is out of range", "22003");
}
}

namespace {
// One status for the fetches and column reads of a thread: a new status costs an allocation,
// more than reading a value. Never freed, so nothing of the client library runs at exit.
fbapi::Status &ThreadStatus()
{
    // Used only by Fetch. Check clears it after a failure, so the next fetch on the thread starts
    // clean.
    thread_local fbapi::Status *status = new fbapi::Status;
    return *status;
}
}

Statement::Statement(Transaction &tr, const QString &sql, Parse parse) : m_tr(tr), m_sql(sql)
{
    // In named mode, m_paramIndex maps each name to every position where it occurs. A name used
    // twice therefore fills two markers from one Set.
    if (parse == Parse::Named) {
        m_serverSql = ReplaceNamedParameters(sql, m_paramNames);
        for (int i = 0; i < m_paramNames.size(); ++i) m_paramIndex[m_paramNames[i]].push_back(i);
    } else {
        m_serverSql = sql;
    }
    // Preparing immediately means a bad statement or a missing connection throws from the
    // constructor.
    Prepare();
}

Statement::~Statement()
{
    // The cursor is closed first, then the metadata references are released. If freeing the
    // statement fails, its reference is released instead.
    try { Close(); } catch (...) {}
    if (m_inMeta) m_inMeta->release();
    if (m_outMeta) m_outMeta->release();
    if (m_stmt) {
        fbapi::Status st;
        m_stmt->free(st.Get());
        if (st.Failed()) m_stmt->release();
    }
}

void Statement::Prepare()
{
    fbapi::Status st;
    QByteArray text = m_serverSql.toUtf8();
    if (!m_tr.Db().Handle()) throw DbError("Нет подключения к базе данных");
    // m_tr.Handle() starts the transaction if needed. Metadata is prefetched with the prepare.
    m_stmt = m_tr.Db().Handle()->prepare(st.Get(), m_tr.Handle(), text.size(), text.constData(), kDialect,
                                         IStatement::PREPARE_PREFETCH_METADATA);
    st.Check();
    m_inMeta = m_stmt->getInputMetadata(st.Get());
    st.Check();
    m_outMeta = m_stmt->getOutputMetadata(st.Get());
    st.Check();
    unsigned inCount = m_inMeta->getCount(st.Get());
    m_params.assign(inCount, Value());
    // In named mode the number of names must equal the server's count of "?" markers, or preparing
    // fails.
    if (!m_paramNames.isEmpty() && int(inCount) != m_paramNames.size())
        throw DbError(QString("Число параметров запроса (%1) не совпадает с числом именованных параметров (%2)")
                          .arg(inCount).arg(m_paramNames.size()));
    unsigned outCount = m_outMeta->getCount(st.Get());
    // The output buffer is sized and zeroed once. Each Fetch overwrites it in place.
    m_outBuf.assign(m_outMeta->getMessageLength(st.Get()), 0);
    for (unsigned i = 0; i < outCount; ++i) {
        ColumnInfo c;
        c.name = QString::fromUtf8(m_outMeta->getAlias(st.Get(), i));
        c.relation = QString::fromUtf8(m_outMeta->getRelation(st.Get(), i));
        c.field = QString::fromUtf8(m_outMeta->getField(st.Get(), i));
        // Clearing the low bit removes the nullable flag, so the type compares with the SQL_*
        // constants.
        c.sqlType = m_outMeta->getType(st.Get(), i) & ~1u;
        // The server's scale is negative for decimals. NUMERIC(15,2) reports -2 and is stored here
        // as 2.
        c.scale = -m_outMeta->getScale(st.Get(), i);
        c.length = m_outMeta->getLength(st.Get(), i);
        c.subType = m_outMeta->getSubType(st.Get(), i);
        c.nullable = m_outMeta->isNullable(st.Get(), i);
        // Only the ColumnInfo length is divided. The slot below reads the length again, so buffer
        // reads keep the full byte count.
        if ((c.sqlType == SQL_TEXT || c.sqlType == SQL_VARYING) && m_outMeta->getCharSet(st.Get(), i) == 4) c.length /= 4;
        // A column without an alias takes its field name.
        if (c.name.isEmpty()) c.name = c.field;
        m_columns.push_back(c);
        OutSlot slot;
        slot.offset = m_outMeta->getOffset(st.Get(), i);
        slot.nullOffset = m_outMeta->getNullOffset(st.Get(), i);
        slot.length = m_outMeta->getLength(st.Get(), i);
        // The character set is kept only for text types. Get checks it for OCTETS.
        slot.charset = (c.sqlType == SQL_TEXT || c.sqlType == SQL_VARYING) ? m_outMeta->getCharSet(st.Get(), i) : 0;
        m_slots.push_back(slot);
    }
    st.Check();
}

int Statement::ParamCount() const { return int(m_params.size()); }

Statement &Statement::Set(const QString &name, const Value &v)
{
    // Lookup is case-insensitive, because names were upper-cased when parsed. An unknown name
    // throws with the SQL text.
    auto it = m_paramIndex.find(name.toUpper());
    if (it == m_paramIndex.end()) throw DbError("Нет параметра " + name + " в запросе: " + m_sql);
    for (int i : it->second) m_params[i] = v;
    return *this;
}

Statement &Statement::Set(int index, const Value &v)
{
    // The index is zero-based, while the message shows it one-based.
    if (index < 0 || index >= int(m_params.size())) throw DbError(QString("Нет параметра номер %1").arg(index + 1));
    m_params[index] = v;
    return *this;
}

namespace {
struct InputMessage {
    IMessageMetadata *meta = nullptr;  // owned reference
    std::vector<unsigned char> buf;
    // Owns one metadata reference and releases it when the message goes out of scope after
    // execution.
    ~InputMessage() { if (meta) meta->release(); }
};

// Writes one text value, widening the described length when the text is longer so that the
// server itself reports the truncation with its own text.
void PutBlob(Transaction &tr, ISC_QUAD *id, const QByteArray &bytes)
{
    // Creates a new blob in the transaction and writes it in 32000-byte segments. Empty bytes give
    // an empty blob, and the blob id is written to id.
    fbapi::Status st;
    IBlob *blob = tr.Db().Handle()->createBlob(st.Get(), tr.Handle(), id, 0, nullptr);
    st.Check();
    for (int off = 0; off < bytes.size(); off += 32000) {
        int len = std::min<int>(32000, bytes.size() - off);
        blob->putSegment(st.Get(), len, bytes.constData() + off);
        if (st.Failed()) { DbError e = st.ToError(); blob->release(); throw e; }
    }
    blob->close(st.Get());
    st.Check();
}
}

// Works in two passes. The first encodes text parameters (UTF-8, or the raw bytes of a Blob value)
// and widens the described length through a builder when a text is longer. The second writes every
// value into a buffer laid out by the final metadata. params must hold one Value per described
// parameter.
static void FillInput(Transaction &tr, IMessageMetadata *described, const std::vector<Value> &params, InputMessage &msg)
{
    fbapi::Status st;
    const unsigned count = described->getCount(st.Get());
    // Text payloads first: they may need a wider description.
    std::vector<QByteArray> texts(count);
    IMetadataBuilder *builder = nullptr;
    for (unsigned i = 0; i < count; ++i) {
        unsigned type = described->getType(st.Get(), i) & ~1u;
        const Value &v = params[i];
        // Null parameters need no bytes. They are marked through the null indicator in the second
        // pass.
        if (v.isNull()) continue;
        if (type == SQL_TEXT || type == SQL_VARYING) {
            texts[i] = v.type() == Value::Type::Blob ? v.toBytes() : v.toString().toUtf8();
            if (unsigned(texts[i].size()) > described->getLength(st.Get(), i)) {
                if (!builder) { builder = described->getBuilder(st.Get()); st.Check(); }
                builder->setLength(st.Get(), i, texts[i].size());
                st.Check();
            }
        }
    }
    if (builder) {
        msg.meta = builder->getMetadata(st.Get());
        builder->release();
        st.Check();
    } else {
        // The extra reference balances the release in ~InputMessage.
        described->addRef();
        msg.meta = described;
    }
    IMessageMetadata *m = msg.meta;
    msg.buf.assign(m->getMessageLength(st.Get()), 0);
    st.Check();
    unsigned char *buf = msg.buf.data();
    for (unsigned i = 0; i < count; ++i) {
        const Value &v = params[i];
        unsigned type = m->getType(st.Get(), i) & ~1u;
        unsigned char *p = buf + m->getOffset(st.Get(), i);
        auto *nullInd = reinterpret_cast<short *>(buf + m->getNullOffset(st.Get(), i));
        // -1 marks SQL NULL. Nothing else is written for that parameter.
        if (v.isNull()) { *nullInd = -1; continue; }
        *nullInd = 0;
        // Negated, so this is the number of digits after the decimal point.
        int scale = -m->getScale(st.Get(), i);
        // Produces the integer to store at this scale. Integer 12 at scale 2 gives 1200. A Double
        // is rounded with llround. Text parsed by Money::Parse is taken as scale 4, so a raw
        // 125000 at scale 2 becomes 1250.
        auto scaledInt = [&]() -> int64_t {
            switch (v.type()) {
            case Value::Type::Integer: case Value::Type::Boolean: return v.toInt64() * Pow10(scale);
            case Value::Type::Numeric: {
                auto n = std::get<Numeric>(v.raw());
                return RescaleRound(n.value, n.scale, scale);
            }
            case Value::Type::Double: return std::llround(static_cast<long double>(v.toDouble()) * Pow10(scale));
            case Value::Type::Text: {
                auto money = Money::Parse(v.toString());
                if (!money) throw ConversionError("«" + v.toString() + "» не число");
                return RescaleRound(money->Raw(), 4, scale);
            }
            default: throw ConversionError(v.toString());
            }
        };
        switch (type) {
        case SQL_SHORT: {
            int64_t x = scaledInt();
            // SHORT and LONG values are range-checked after scaling. INT64 takes the full int64
            // result.
            if (x < INT16_MIN || x > INT16_MAX) throw OverflowError();
            int16_t s = int16_t(x); std::memcpy(p, &s, 2); break;
        }
        case SQL_LONG: {
            int64_t x = scaledInt();
            if (x < INT32_MIN || x > INT32_MAX) throw OverflowError();
            int32_t s = int32_t(x); std::memcpy(p, &s, 4); break;
        }
        case SQL_INT64: { int64_t x = scaledInt(); std::memcpy(p, &x, 8); break; }
        case SQL_FLOAT: {
            if (v.type() == Value::Type::Text && !Money::Parse(v.toString())) throw ConversionError("«" + v.toString() + "» не число");
            float f = float(v.type() == Value::Type::Text ? Money::Parse(v.toString())->ToDouble() : v.toDouble());
            std::memcpy(p, &f, 4); break;
        }
        case SQL_DOUBLE: case SQL_D_FLOAT: {
            double d;
            if (v.type() == Value::Type::Text) {
                bool ok = false;
                // A comma is accepted as the decimal separator, so " 3,75" becomes 3.75.
                // Unparsable text throws a conversion error.
                d = v.toString().trimmed().replace(',', '.').toDouble(&ok);
                if (!ok) throw ConversionError("«" + v.toString() + "» не число");
            } else d = v.toDouble();
            std::memcpy(p, &d, 8); break;
        }
        case SQL_TEXT: {
            unsigned len = m->getLength(st.Get(), i);
            // Fixed-length text is filled with blanks up to the described length, then the bytes
            // are copied over the start.
            std::memset(p, ' ', len);
            std::memcpy(p, texts[i].constData(), std::min<unsigned>(len, texts[i].size()));
            break;
        }
        case SQL_VARYING: {
            // A two-byte length is followed by the bytes. The first pass has already made the
            // described length fit the text.
            uint16_t len = uint16_t(texts[i].size());
            std::memcpy(p, &len, 2);
            std::memcpy(p + 2, texts[i].constData(), len);
            break;
        }
        case SQL_TYPE_DATE: {
            QDate d = v.toDate();
            if (!d.isValid()) throw ConversionError("«" + v.toString() + "» не дата");
            ISC_DATE x = fbapi::Util()->encodeDate(d.year(), d.month(), d.day());
            std::memcpy(p, &x, sizeof x); break;
        }
        case SQL_TYPE_TIME: {
            QTime t = v.toTime();
            if (!t.isValid()) throw ConversionError("«" + v.toString() + "» не время");
            // The time fraction is in ten-thousandths of a second, so milliseconds are multiplied
            // by 10.
            ISC_TIME x = fbapi::Util()->encodeTime(t.hour(), t.minute(), t.second(), t.msec() * 10);
            std::memcpy(p, &x, sizeof x); break;
        }
        case SQL_TIMESTAMP: {
            QDateTime dt = v.toDateTime();
            if (!dt.isValid()) throw ConversionError("«" + v.toString() + "» не дата");
            ISC_TIMESTAMP x;
            x.timestamp_date = fbapi::Util()->encodeDate(dt.date().year(), dt.date().month(), dt.date().day());
            x.timestamp_time = fbapi::Util()->encodeTime(dt.time().hour(), dt.time().minute(), dt.time().second(), dt.time().msec() * 10);
            std::memcpy(p, &x, sizeof x); break;
        }
        case SQL_BOOLEAN: { unsigned char b = v.toBool() ? 1 : 0; *p = b; break; }
        case SQL_BLOB: {
            ISC_QUAD id;
            // The content is written as a new blob first. Only its id goes into the message.
            PutBlob(tr, &id, v.type() == Value::Type::Blob ? v.toBytes() : v.toString().toUtf8());
            std::memcpy(p, &id, sizeof id); break;
        }
        // A parameter of type SQL_NULL takes nothing in the buffer beyond the null indicator
        // already set.
        case SQL_NULL: break;
        default: throw ConversionError(QString("тип %1 не поддерживается").arg(type));
        }
    }
    st.Check();
}

bool Statement::IsSelect() const
{
    fbapi::Status st;
    unsigned t = m_stmt->getType(st.Get());
    // A statement counts as a query when its type is a select or a select-for-update.
    return t == isc_info_sql_stmt_select || t == isc_info_sql_stmt_select_for_upd;
}

void Statement::Execute()
{
    // For a query, the first row is fetched and kept in m_outBuf and the cursor is closed. With no
    // row, the buffer is zeroed and Get returns null Values.
    if (IsSelect()) {
        Open();
        m_rowFetched = Fetch();
        // keep the row, release the cursor
        fbapi::Status st;
        m_rs->close(st.Get());
        m_rs = nullptr;
        st.Check();
        if (!m_rowFetched) std::fill(m_outBuf.begin(), m_outBuf.end(), 0);
        return;
    }
    InputMessage in;
    FillInput(m_tr, m_inMeta, m_params, in);
    fbapi::Status st;
    // For a non-query with outputs, such as a returning clause, the single output row goes
    // straight into m_outBuf and counts as fetched.
    bool hasOut = !m_columns.empty();
    m_stmt->execute(st.Get(), m_tr.Handle(), in.meta, in.buf.data(), hasOut ? m_outMeta : nullptr, hasOut ? m_outBuf.data() : nullptr);
    st.Check();
    m_rowFetched = hasOut;
}

void Statement::Open()
{
    // Any open cursor is closed first. Parameters are encoded now, so the values bound at Open
    // time are the ones used.
    Close();
    InputMessage in;
    FillInput(m_tr, m_inMeta, m_params, in);
    fbapi::Status st;
    m_rs = m_stmt->openCursor(st.Get(), m_tr.Handle(), in.meta, in.buf.data(), m_outMeta, 0);
    st.Check();
    m_rowFetched = false;
}

bool Statement::Fetch()
{
    // Fetch needs a cursor from Open. Execute closes its cursor, so Fetch after Execute throws.
    if (!m_rs) throw DbError("Курсор запроса не открыт");
    fbapi::Status &st = ThreadStatus();
    int r = m_rs->fetchNext(st.Get(), m_outBuf.data());
    st.Check();
    // Any result other than RESULT_OK, such as no more data, leaves no row, and Get then returns
    // null Values.
    m_rowFetched = r == IStatus::RESULT_OK;
    return m_rowFetched;
}

void Statement::Close()
{
    if (!m_rs) return;
    fbapi::Status st;
    m_rs->close(st.Get());
    // On failure the cursor's reference is released and cleared before Check throws.
    if (st.Failed()) { m_rs->release(); m_rs = nullptr; st.Check(); }
    m_rs = nullptr;
}

int Statement::ColumnIndex(const QString &name) const
{
    // The search ignores case, and the first matching name wins when names repeat. It returns -1
    // when no column matches.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

Value Statement::Get(const QString &name) const
{
    int i = ColumnIndex(name);
    if (i < 0) throw DbError("Нет поля " + name + " в запросе: " + m_sql);
    return Get(i);
}

Value Statement::Get(int column) const
{
    // An invalid column number throws. A valid column with no current row, or a null indicator,
    // gives a null Value.
    if (column < 0 || column >= int(m_columns.size())) throw DbError(QString("Нет поля номер %1").arg(column + 1));
    if (!m_rowFetched) return {};
    const unsigned char *buf = m_outBuf.data();
    const OutSlot &slot = m_slots[size_t(column)];
    short nullInd;
    std::memcpy(&nullInd, buf + slot.nullOffset, sizeof nullInd);
    if (nullInd) return {};
    const unsigned char *p = buf + slot.offset;
    const ColumnInfo &c = m_columns[column];
    // Integer types with a positive scale become Numeric. SQL_INT64 15222200 at scale 2 gives
    // Numeric {15222200, 2}, and at scale 0 gives a plain int64.
    auto intValue = [&](int64_t x) -> Value { return c.scale > 0 ? Value(Numeric{x, c.scale}) : Value(x); };
    switch (c.sqlType) {
    case SQL_SHORT: { int16_t x; std::memcpy(&x, p, 2); return intValue(x); }
    case SQL_LONG: { int32_t x; std::memcpy(&x, p, 4); return intValue(x); }
    case SQL_INT64: { int64_t x; std::memcpy(&x, p, 8); return intValue(x); }
    case SQL_FLOAT: { float x; std::memcpy(&x, p, 4); return Value(double(x)); }
    case SQL_DOUBLE: case SQL_D_FLOAT: { double x; std::memcpy(&x, p, 8); return Value(x); }
    case SQL_TEXT: {
        const char *chars = reinterpret_cast<const char *>(p);
        if (slot.charset == 1) return Value(QByteArray(chars, slot.length));  // OCTETS
        // the padding blanks are single bytes in UTF-8: cut them before converting
        qsizetype len = slot.length;
        while (len > 0 && chars[len - 1] == ' ') --len;
        return Value(QString::fromUtf8(chars, len));
    }
    case SQL_VARYING: {
        uint16_t len; std::memcpy(&len, p, 2);
        const char *chars = reinterpret_cast<const char *>(p + 2);
        if (slot.charset == 1) return Value(QByteArray(chars, len));
        return Value(QString::fromUtf8(chars, len));
    }
    case SQL_TYPE_DATE: {
        // the server counts days from 17 November 1858, Julian day 2400001
        ISC_DATE x; std::memcpy(&x, p, sizeof x);
        return Value(QDate::fromJulianDay(qint64(x) + 2400001));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME x; std::memcpy(&x, p, sizeof x);
        unsigned h, mi, s, f; fbapi::Util()->decodeTime(x, &h, &mi, &s, &f);
        // Ten-thousandths are divided by 10 back into milliseconds.
        return Value(QTime(int(h), int(mi), int(s), int(f / 10)));
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP x; std::memcpy(&x, p, sizeof x);
        unsigned y, m, d, h, mi, s, f;
        fbapi::Util()->decodeDate(x.timestamp_date, &y, &m, &d);
        fbapi::Util()->decodeTime(x.timestamp_time, &h, &mi, &s, &f);
        return Value(QDateTime(QDate(int(y), int(m), int(d)), QTime(int(h), int(mi), int(s), int(f / 10))));
    }
    case SQL_BOOLEAN: return Value::FromBool(*p != 0);
    case SQL_BLOB: {
        fbapi::Status st;  // a status of its own: blob errors are read and cleared here
        ISC_QUAD id; std::memcpy(&id, p, sizeof id);
        IBlob *blob = m_tr.Db().Handle()->openBlob(st.Get(), m_tr.Handle(), &id, 0, nullptr);
        // Check throws the blob-open error.
        if (st.Failed()) { const_cast<fbapi::Status &>(st).Check(); }
        QByteArray data;
        char seg[32768];
        // Reads 32 KiB segments until no data is left, appending each partial read.
        for (;;) {
            unsigned got = 0;
            int r = blob->getSegment(st.Get(), sizeof seg, seg, &got);
            if (st.Failed()) { DbError e = st.ToError(); blob->release(); throw e; }
            if (r == IStatus::RESULT_NO_DATA) break;
            data.append(seg, int(got));
        }
        blob->close(st.Get());
        // A blob with sub-type 1 is returned as text decoded from UTF-8. Any other sub-type is
        // returned as bytes.
        if (c.subType == 1) return Value(QString::fromUtf8(data));
        return Value(data);
    }
    default: return {};
    }
}

int64_t Statement::AffectedRows() const
{
    fbapi::Status st;
    auto n = m_stmt->getAffectedRecords(st.Get());
    // A failed count query gives 0 instead of an error.
    return st.Failed() ? 0 : int64_t(n);
}

// ---------------------------------------------------------------- helpers

Value QueryValue(Transaction &tr, const QString &sql, const std::map<QString, Value> &params)
{
    // Keys are parameter names. The result is the first column of the first row, or a null Value
    // when there is no row or no column.
    Statement s(tr, sql);
    for (const auto &[k, v] : params) s.Set(k, v);
    s.Open();
    Value r = s.Fetch() && s.ColumnCount() > 0 ? s.Get(0) : Value();
    s.Close();
    return r;
}

// Runs through Execute, so a SELECT also runs here. The return value is the server's
// affected-record count.
int64_t ExecSql(Transaction &tr, const QString &sql, const std::map<QString, Value> &params)
{
    Statement s(tr, sql);
    for (const auto &[k, v] : params) s.Set(k, v);
    s.Execute();
    return s.AffectedRows();
}

int64_t NextGeneratorValue(Transaction &tr, const QString &generator, int step)
{
    // Limited to 63 identifier characters because the name is pasted into the SQL. GEN_ID adds
    // step and returns the new value, so step 0 reads the current value.
    static const QRegularExpression ident("^[A-Za-z][A-Za-z0-9_$]{0,62}$");
    if (!ident.match(generator).hasMatch()) throw DbError("Недопустимое имя генератора: " + generator);
    return QueryValue(tr, QString("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator).arg(step)).toInt64();
}

// Joined with commas and no spaces: {3, 10, 42} gives "3,10,42". An empty vector gives an empty
// string.
QString IntegerKeyList(const std::vector<int64_t> &keys)
{
    QStringList parts;
    parts.reserve(int(keys.size()));
    for (int64_t k : keys) parts << QString::number(k);
    return parts.join(',');
}
