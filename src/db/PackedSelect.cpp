#include "db/PackedSelect.h"
#include <firebird/Interface.h>

namespace {
// The select's own type of a column, as a block variable declares it.
QString Declaration(const ColumnInfo &c, const QString &select)
{
    auto exact = [&](int digits, const char *integer) {
        return c.scale > 0 ? QStringLiteral("NUMERIC(%1,%2)").arg(digits).arg(c.scale) : QString::fromLatin1(integer);
    };
    switch (c.sqlType) {
    case SQL_SHORT: return exact(4, "SMALLINT");
    case SQL_LONG: return exact(9, "INTEGER");
    case SQL_INT64: return exact(18, "BIGINT");
    case SQL_FLOAT: return QStringLiteral("FLOAT");
    case SQL_DOUBLE: case SQL_D_FLOAT: return QStringLiteral("DOUBLE PRECISION");
    case SQL_TYPE_DATE: return QStringLiteral("DATE");
    case SQL_TYPE_TIME: return QStringLiteral("TIME");
    case SQL_TIMESTAMP: return QStringLiteral("TIMESTAMP");
    case SQL_BOOLEAN: return QStringLiteral("BOOLEAN");
    default: throw DbError("Столбец " + c.name + " не число и не дата: запрос не читается пачками: " + select);
    }
}
}

PackedSelect::PackedSelect(Transaction &tr, const QString &select)
{
    std::vector<ColumnInfo> columns;
    {
        Statement described(tr, select);
        if (described.ParamCount() > 0) throw DbError("Запрос с параметрами не читается пачками: " + select);
        columns = described.Columns();
    }
    m_columns = int(columns.size());
    if (m_columns == 0) throw DbError("Запрос без столбцов: " + select);

    // R<place>_<column>; a place left empty at the end gets a NULL in its first column.
    auto name = [](int place, int column) { return QStringLiteral("R%1_%2").arg(place).arg(column); };
    QStringList outputs;
    for (int place = 0; place < RowsPerFetch; ++place)
        for (int c = 0; c < m_columns; ++c) outputs << name(place, c) + QLatin1Char(' ') + Declaration(columns[c], select);
    QString body;
    for (int place = 0; place < RowsPerFetch; ++place) {
        QStringList into;
        for (int c = 0; c < m_columns; ++c) into << QLatin1Char(':') + name(place, c);
        body += QStringLiteral("FETCH PACKED INTO %1; IF (ROW_COUNT = 0) THEN BEGIN ").arg(into.join(QStringLiteral(", ")));
        if (place == 0) {
            body += QStringLiteral("LEAVE; END\n");
            continue;
        }
        for (int rest = place; rest < RowsPerFetch; ++rest) body += name(rest, 0) + QStringLiteral(" = NULL; ");
        body += QStringLiteral("SUSPEND; LEAVE; END\n");
    }
    const QString block = QStringLiteral("EXECUTE BLOCK RETURNS (%1) AS\nDECLARE PACKED CURSOR FOR (%2);\n"
                                         "BEGIN\nOPEN PACKED;\nWHILE (1 = 1) DO BEGIN\n%3SUSPEND;\nEND\nCLOSE PACKED;\nEND")
                              .arg(outputs.join(QStringLiteral(", ")), select, body);
    m_block = std::make_unique<Statement>(tr, block, Statement::Parse::Raw);
}

void PackedSelect::Open()
{
    m_block->Open();
    m_slot = RowsPerFetch;
}

bool PackedSelect::Fetch()
{
    if (++m_slot < RowsPerFetch && !m_block->Get(m_slot * m_columns).isNull()) return true;
    if (m_slot < RowsPerFetch) {   // an empty place: the select has ended
        m_slot = RowsPerFetch;
        return false;
    }
    m_slot = 0;
    return m_block->Fetch();
}
