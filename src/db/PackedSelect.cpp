/*
 * Rewrites a select into an EXECUTE BLOCK whose output row holds RowsPerFetch of the select's
 * rows, then hands them out one at a time. The constructor prepares the select once to learn its
 * column and parameter types, declares a block variable of each type and builds the fetch loop.
 * Set binds block inputs by name, Open starts the block, and Fetch moves through the places of the
 * current packed row, fetching the next packed row once they are used up. Get reads the current
 * place's columns, so Set and Open must come before Fetch and Get.
 */
#include "db/PackedSelect.h"
#include "db/FbApi.h"

namespace {
// A value's type as a block variable or parameter declares it.
QString Declaration(unsigned sqlType, int scale, const QString &what, const QString &select)
{
    // scale is already the count of decimal places here; a SQL_LONG with scale 2 becomes
    // NUMERIC(9,2).
    auto exact = [&](int digits, const char *integer) {
        return scale > 0 ? QStringLiteral("NUMERIC(%1,%2)").arg(digits).arg(scale) : QString::fromLatin1(integer);
    };
    switch (sqlType) {
    case SQL_SHORT: return exact(4, "SMALLINT");
    case SQL_LONG: return exact(9, "INTEGER");
    case SQL_INT64: return exact(18, "BIGINT");
    case SQL_FLOAT: return QStringLiteral("FLOAT");
    case SQL_DOUBLE: case SQL_D_FLOAT: return QStringLiteral("DOUBLE PRECISION");
    case SQL_TYPE_DATE: return QStringLiteral("DATE");
    case SQL_TYPE_TIME: return QStringLiteral("TIME");
    case SQL_TIMESTAMP: return QStringLiteral("TIMESTAMP");
    case SQL_BOOLEAN: return QStringLiteral("BOOLEAN");
    // Text, blobs and every other type cannot be declared here, so such a select is refused.
    default: throw DbError(what + " не число и не дата: запрос не читается пачками: " + select);
    }
}

struct Described {
    struct Item { QString name; unsigned sqlType = 0; int scale = 0; };
    std::vector<Item> columns, parameters;   // parameters in the order of their places
};

// The select's columns and parameters, from one prepare of it.
Described Describe(Transaction &tr, const QString &serverSql)
{
    using namespace Firebird;
    fbapi::Status st;
    const QByteArray text = serverSql.toUtf8();
    // The statement is prepared only to read its metadata and is freed below.
    IStatement *stmt = tr.Db().Handle()->prepare(st.Get(), tr.Handle(), text.size(), text.constData(), 3,
                                                 IStatement::PREPARE_PREFETCH_METADATA);
    st.Check();
    Described d;
    auto read = [&](IMessageMetadata *meta, std::vector<Described::Item> &out) {
        // After an earlier failure the metadata is not read; the error surfaces at the final
        // Check.
        if (st.Failed() || !meta) return;
        const unsigned count = meta->getCount(st.Get());
        for (unsigned i = 0; i < count && !st.Failed(); ++i) {
            Described::Item item;
            item.name = QString::fromUtf8(meta->getAlias(st.Get(), i));
            if (item.name.isEmpty()) item.name = QString::fromUtf8(meta->getField(st.Get(), i));
            // The low bit of a Firebird type code marks a nullable column; clearing it lets the
            // switch compare plain types.
            item.sqlType = meta->getType(st.Get(), i) & ~1u;
            // Firebird reports the scale as negative; the sign is flipped so that 2 means two
            // decimal places.
            item.scale = -meta->getScale(st.Get(), i);
            out.push_back(item);
        }
        meta->release();
    };
    read(stmt->getInputMetadata(st.Get()), d.parameters);
    read(stmt->getOutputMetadata(st.Get()), d.columns);
    // A separate status keeps a failure while freeing from hiding the first error that st.Check
    // reports.
    fbapi::Status freeing;
    stmt->free(freeing.Get());
    st.Check();
    return d;
}
}

PackedSelect::PackedSelect(Transaction &tr, const QString &select) : m_select(select)
{
    // The select's parameters become the block's: the select keeps naming them ":NAME".
    QStringList places;
    const Described d = Describe(tr, ReplaceNamedParameters(select, places));
    if (d.columns.empty()) throw DbError("Запрос без столбцов: " + select);
    // A name used twice counts twice in places, so this compares positions, not distinct names.
    if (d.parameters.size() != size_t(places.size()))
        throw DbError("Число параметров запроса не совпадает с числом именованных параметров: " + select);
    for (const auto &c : d.columns) m_names << c.name;
    const int count = int(d.columns.size());
    QStringList inputs;
    for (int i = 0; i < places.size(); ++i) {
        // A repeated name gets one block input, typed from its first place; the select text keeps
        // referring to it by name.
        if (m_parameters.contains(places[i])) continue;
        m_parameters << places[i];
        inputs << places[i] + QLatin1Char(' ')
                      + Declaration(d.parameters[size_t(i)].sqlType, d.parameters[size_t(i)].scale, "Параметр " + places[i], select)
                      + QStringLiteral(" = ?");
    }

    // R<place>_<column>; a place left empty at the end gets a NULL in its first column.
    auto name = [](int place, int column) { return QStringLiteral("R%1_%2").arg(place).arg(column); };
    QStringList outputs;
    // Two columns give R0_0, R0_1 up to R7_1: sixteen outputs.
    for (int place = 0; place < RowsPerFetch; ++place)
        for (int c = 0; c < count; ++c)
            outputs << name(place, c) + QLatin1Char(' ')
                           + Declaration(d.columns[c].sqlType, d.columns[c].scale, "Столбец " + d.columns[c].name, select);
    QString body;
    for (int place = 0; place < RowsPerFetch; ++place) {
        QStringList into;
        for (int c = 0; c < count; ++c) into << QLatin1Char(':') + name(place, c);
        body += QStringLiteral("FETCH PACKED INTO %1; IF (ROW_COUNT = 0) THEN BEGIN ").arg(into.join(QStringLiteral(", ")));
        // Nothing was fetched for this packed row, so the block ends without suspending it.
        if (place == 0) {
            body += QStringLiteral("LEAVE; END\n");
            continue;
        }
        // With three rows left, R3_0 to R7_0 are set NULL, marking the places that hold no row.
        for (int rest = place; rest < RowsPerFetch; ++rest) body += name(rest, 0) + QStringLiteral(" = NULL; ");
        body += QStringLiteral("SUSPEND; LEAVE; END\n");
    }
    const QString block = QStringLiteral("EXECUTE BLOCK %1RETURNS (%2) AS\nDECLARE PACKED CURSOR FOR (%3);\n"
                                         "BEGIN\nOPEN PACKED;\nWHILE (1 = 1) DO BEGIN\n%4SUSPEND;\nEND\nCLOSE PACKED;\nEND")
                              .arg(inputs.isEmpty() ? QString() : QLatin1Char('(') + inputs.join(QStringLiteral(", ")) + QStringLiteral(") "),
                                   outputs.join(QStringLiteral(", ")), select, body);
    m_block = std::make_unique<Statement>(tr, block, Statement::Parse::Raw);
}

PackedSelect &PackedSelect::Set(const QString &name, const Value &v)
{
    // The position in m_parameters is also the block input's position.
    const int i = m_parameters.indexOf(name.toUpper());
    if (i < 0) throw DbError("Нет параметра " + name + " в запросе: " + m_select);
    m_block->Set(i, v);
    return *this;
}

int PackedSelect::Column(const QString &name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    throw DbError("Нет поля " + name + " в запросе: " + m_select);
}

PackedSelect &PackedSelect::Open()
{
    m_block->Open();
    // A slot past the last place makes the first Fetch go to the server.
    m_slot = RowsPerFetch;
    return *this;
}

bool PackedSelect::Fetch()
{
    // The next place holds a row when it lies inside the packed row and its first column is not
    // NULL.
    if (++m_slot < RowsPerFetch && !m_block->Get(m_slot * ColumnCount()).isNull()) return true;
    if (m_slot < RowsPerFetch) {   // an empty place: the select has ended
        m_slot = RowsPerFetch;
        return false;
    }
    // Place 0 of any packed row the block returns is filled, since an empty place 0 ends the block
    // without a SUSPEND.
    m_slot = 0;
    return m_block->Fetch();
}
