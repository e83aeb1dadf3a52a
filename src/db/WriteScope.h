#pragma once
// "Roll back unless committed" for one unit of writing: the transaction is started when the
// scope opens and rolled back when the scope is left without Commit() (an exception, an early
// return). A failing rollback never hides the error that left the scope.
//   WriteScope write(dm.WriteTransVirmena);
//   ExecSql(write.Tr(), ...);
//   write.Commit();
#include "db/Database.h"

class WriteScope {
public:
    explicit WriteScope(Transaction &tr) : m_tr(tr) { m_tr.Start(); }
    ~WriteScope()
    {
        if (m_committed) return;
        try { m_tr.Rollback(); } catch (...) {}
    }
    WriteScope(const WriteScope &) = delete;
    WriteScope &operator=(const WriteScope &) = delete;

    Transaction &Tr() const { return m_tr; }
    // A failing commit leaves the scope uncommitted: it is rolled back when the scope is left.
    void Commit()
    {
        m_tr.Commit();
        m_committed = true;
    }

private:
    Transaction &m_tr;
    bool m_committed = false;
};
