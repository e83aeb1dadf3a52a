#pragma once
// Reading a statement's rows by column name without a look-up per value: resolve the names once
// before the loop, then read by position.
//   st.Open();
//   const int rate = RequireColumn(st, "EMPS_RATE");
//   while (st.Fetch()) use(st.Get(rate));
#include "db/Database.h"

// The position of the named column; throws DbError when the statement has no such column.
inline int RequireColumn(const Statement &st, const QString &name)
{
    const int i = st.ColumnIndex(name);
    if (i < 0) throw DbError("Нет поля " + name + " в запросе: " + st.Sql());
    return i;
}
