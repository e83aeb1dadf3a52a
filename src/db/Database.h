#pragma once
// Our thin layer over libfbclient's object-oriented API: one attachment, its transactions,
// prepared statements with named parameters. Every failure throws DbError.
#include "db/DbError.h"
#include "db/Value.h"
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

namespace Firebird { class IAttachment; class ITransaction; class IStatement; class IResultSet; class IMessageMetadata; class IMaster; class IStatus; }

// Ends the process: flushes the standard streams and exits without running the client library's
// exit handlers, which unload the embedded engine while a thread of a finished backup or restore
// may still be ending (a crash on the way out). Programs end through this instead of returning
// from main, after closing their attachments and services.
[[noreturn]] void QuitProcess(int exitCode);

// Protocol numbers of the settings file: 0 Local, 1 NamedPipe, 2 SPX, 3 TCP (anything else is Local).
QString BuildDatabaseName(int protocol, const QString &server, const QString &path);

struct ConnectionParams {
    QString databaseName;       // as BuildDatabaseName gives it
    QString userName = "SYSDBA";
    QString password;
    QString role;
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // lc_ctype UTF8 on the wire; texts are QString on our side.
    void Attach(const ConnectionParams &params);
    // Creates a new database: dialect 3, default character set WIN1251, then stays attached.
    void Create(const ConnectionParams &params, int pageSize = 8192);
    void Detach();          // rolls back nothing itself: owners of transactions end them first
    bool IsConnected() const { return m_att != nullptr; }
    const ConnectionParams &Params() const { return m_params; }
    // Drops the attached database (tests and the command-line tool only).
    void Drop();

    Firebird::IAttachment *Handle() const { return m_att; }

private:
    Firebird::IAttachment *m_att = nullptr;
    ConnectionParams m_params;
};

class Transaction {
public:
    enum class Kind { Read, Write };
    // Read: read, nowait, rec_version, read_committed. Write: write, nowait, rec_version, read_committed.
    Transaction(Database &db, Kind kind);
    ~Transaction();  // a live transaction is rolled back
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void Start();             // no-op when active
    void Commit();            // no-op when not active
    void CommitRetaining();
    void Rollback();          // no-op when not active
    bool IsActive() const { return m_tr != nullptr; }
    Kind GetKind() const { return m_kind; }
    Database &Db() const { return m_db; }

    // Starts the transaction if needed and returns the handle.
    Firebird::ITransaction *Handle();
    // Takes over a handle made by the server (SET TRANSACTION in a script), or gives it up.
    void Adopt(Firebird::ITransaction *tr);

private:
    Database &m_db;
    Kind m_kind;
    Firebird::ITransaction *m_tr = nullptr;
};

struct ColumnInfo {
    QString name;       // alias as the select list gives it
    QString relation;   // table, when the column comes from one
    QString field;      // column of that table
    unsigned sqlType = 0;  // SQL_* without the null bit
    int scale = 0;         // decimal places of exact numerics (positive)
    unsigned length = 0;   // bytes; for text, characters
    int subType = 0;
    bool nullable = true;
};

// A prepared statement. Named parameters (":EMPS_DATA") are replaced by positional ones when
// prepared; one name may occur several times and is set once. Set Raw to hand the text to the
// server untouched (PSQL bodies use ":name" for their own variables).
class Statement {
public:
    enum class Parse { Named, Raw };
    Statement(Transaction &tr, const QString &sql, Parse parse = Parse::Named);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Parameters keep their values between executions.
    Statement &Set(const QString &name, const Value &v);
    Statement &Set(int index, const Value &v);  // 0-based positional
    bool HasParam(const QString &name) const { return m_paramIndex.count(name.toUpper()) > 0; }
    QStringList ParamNames() const { return m_paramNames; }
    int ParamCount() const;

    // Executes a non-select statement (or a select of one row into Value(i)).
    void Execute();
    // Opens the cursor of a select; Fetch() moves to the next row; false at the end.
    void Open();
    bool Fetch();
    void Close();
    bool IsOpen() const { return m_rs != nullptr; }

    int ColumnCount() const { return int(m_columns.size()); }
    const std::vector<ColumnInfo> &Columns() const { return m_columns; }
    int ColumnIndex(const QString &name) const;  // -1 when absent
    Value Get(int column) const;
    Value Get(const QString &name) const;        // throws DbError when there is no such column

    // Rows changed by the last Execute (insert, update, delete).
    int64_t AffectedRows() const;
    bool IsSelect() const;
    const QString &Sql() const { return m_sql; }

private:
    void Prepare();
    Transaction &m_tr;
    QString m_sql;
    QString m_serverSql;
    Firebird::IStatement *m_stmt = nullptr;
    Firebird::IResultSet *m_rs = nullptr;
    Firebird::IMessageMetadata *m_inMeta = nullptr;
    Firebird::IMessageMetadata *m_outMeta = nullptr;
    std::vector<unsigned char> m_inBuf, m_outBuf;
    std::vector<Value> m_params;
    std::map<QString, std::vector<int>> m_paramIndex;
    QStringList m_paramNames;
    std::vector<ColumnInfo> m_columns;
    // Where each column sits in the output message, read once when prepared: asking the
    // metadata on every value read cost more than converting the value.
    struct OutSlot {
        unsigned offset = 0, nullOffset = 0, length = 0, charset = 0;
    };
    std::vector<OutSlot> m_slots;
    bool m_rowFetched = false;
};

// One-value questions: the first column of the first row (NULL when no row).
Value QueryValue(Transaction &tr, const QString &sql, const std::map<QString, Value> &params = {});
// Runs a statement with named parameters and returns the affected row count.
int64_t ExecSql(Transaction &tr, const QString &sql, const std::map<QString, Value> &params = {});
// GEN_ID(name, step); the name must be a plain identifier (checked).
int64_t NextGeneratorValue(Transaction &tr, const QString &generator, int step = 1);
// "1,2,3" from integer keys read from the database: the only text ever spliced into SQL.
QString IntegerKeyList(const std::vector<int64_t> &keys);
// Replaces named parameters with "?" (outside strings, quoted identifiers and comments);
// returns the names in order of occurrence.
QString ReplaceNamedParameters(const QString &sql, QStringList &names);
