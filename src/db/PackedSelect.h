#pragma once
// A select read several of its rows at a time. Every row a program fetches costs about a
// microsecond in the client library and the engine whatever it holds, several times what the
// engine spends finding a row of a plain table scan; a select of many narrow rows (allowances,
// breaks, assignments) spends most of its time there. Here the server runs the select in a block
// that packs `RowsPerFetch` of its rows into one row, and Fetch() walks them one by one.
//
//   PackedSelect rows(tr, "SELECT A.EMPSS_ID, A.STIM_SUM FROM EMPSSTIMULATE A WHERE A.EMPS_ID = :EMPS_ID");
//   rows.Set("EMPS_ID", 7).Open();
//   while (rows.Fetch()) use(rows.Get(0), rows.Get(1));
//
// The select's first column is never NULL (a NULL there marks the unused places of the last
// packed row), and its columns and parameters are numbers, dates or times: the block declares
// each as the select's own type, so every value arrives exactly as the select gives it.
#include "db/Database.h"
#include <memory>

class PackedSelect {
public:
    static constexpr int RowsPerFetch = 8;

    PackedSelect(Transaction &tr, const QString &select);

    PackedSelect &Set(const QString &name, const Value &v);
    PackedSelect &Open();
    bool Fetch();
    int ColumnCount() const { return int(m_names.size()); }
    // The position of the named column; throws DbError when the select has no such column.
    int Column(const QString &name) const;
    Value Get(int column) const { return m_block->Get(m_slot * ColumnCount() + column); }
    const QString &Sql() const { return m_select; }

private:
    QString m_select;
    std::unique_ptr<Statement> m_block;
    QStringList m_names;        // the select's columns
    QStringList m_parameters;   // the block's parameters, each name once
    int m_slot = RowsPerFetch;  // the place of the current row in the fetched row
};
