/*
 * Converts between column numbers and letters, parses A1-style cell and range texts into 1-based
 * row and column numbers, and rewrites the R1C1 references in formula text into A1 form for a
 * given cell. ParseCellRange runs the private ParseCell on each end of a range. ConvertR1C1ToA1
 * prints each converted reference with CellName, and uses IsNameChar to tell a reference from
 * letters inside a longer name. MaxRows and MaxColumns bound every parsed or converted reference.
 */
#include "reports/xlsx/CellReference.h"

namespace {
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;

bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '.'; }
}

// Counts in base 26 with no zero digit: taking 1 off before each step makes 26 give "Z" rather
// than "A0". For 28: r = 27 % 26 = 1 gives "B", column = 27 / 26 = 1; then r = 0 gives "A", so the
// result is "AB". Zero or a negative column gives an empty string.
QString ColumnLetters(int column)
{
    QString s;
    while (column > 0) {
        int r = (column - 1) % 26;
        s.prepend(QChar('A' + r));
        column = (column - 1) / 26;
    }
    return s;
}

QString CellName(int row, int column, bool absRow, bool absCol)
{
    return (absCol ? "$" : "") + ColumnLetters(column) + (absRow ? "$" : "") + QString::number(row);
}

namespace {

// "A1" / "$A$1" -> (row, col)
bool ParseCell(const QString &t, int &row, int &col)
{
    int i = 0, n = int(t.size());
    if (i < n && t[i] == '$') ++i;
    col = 0;
    int letters = 0;
    // Only ASCII letters start a column. A fourth letter fails at once, which also keeps col from
    // growing large before the range check.
    while (i < n && t[i].isLetter() && t[i].unicode() < 128) {
        col = col * 26 + (t[i].toUpper().unicode() - 'A' + 1);
        ++i;
        if (++letters > 3) return false;
    }
    if (letters == 0) return false;
    if (i < n && t[i] == '$') ++i;
    if (i >= n) return false;
    bool ok = false;
    QString digits = t.mid(i);
    for (QChar c : digits)
        if (!c.isDigit()) return false;
    row = digits.toInt(&ok);
    // A row of "0", a row past MaxRows or a column past XFD all fail here. For example, "XFE1"
    // gives col 16385.
    return ok && row >= 1 && row <= MaxRows && col >= 1 && col <= MaxColumns;
}

} // namespace

std::optional<CellRange> ParseCellRange(const QString &text)
{
    QString t = text.trimmed();
    int colon = int(t.indexOf(':'));
    CellRange r;
    if (colon < 0) {
        if (!ParseCell(t, r.row1, r.col1)) return std::nullopt;
        r.row2 = r.row1;
        r.col2 = r.col1;
        return r;
    }
    if (!ParseCell(t.left(colon), r.row1, r.col1) || !ParseCell(t.mid(colon + 1), r.row2, r.col2)) return std::nullopt;
    // Orders the corners, so "B3:A1" comes back the same as "A1:B3".
    if (r.row1 > r.row2) std::swap(r.row1, r.row2);
    if (r.col1 > r.col2) std::swap(r.col1, r.col2);
    return r;
}

std::optional<QString> ConvertR1C1ToA1(const QString &formula, int row, int column, QString *error)
{
    QString out;
    const int n = int(formula.size());
    int i = 0;
    // one R or C part: "R", "R[-2]", "R3"; returns false when malformed
    auto part = [&](int &pos, int base, int limit, int &value, bool &absolute) {
        absolute = false;
        value = base;
        if (pos < n && formula[pos] == '[') {
            int close = int(formula.indexOf(']', pos));
            if (close < 0) return false;
            bool ok = false;
            int off = formula.mid(pos + 1, close - pos - 1).toInt(&ok);
            if (!ok) return false;
            value = base + off;
            pos = close + 1;
        } else if (pos < n && formula[pos].isDigit()) {
            int b = pos;
            while (pos < n && formula[pos].isDigit()) ++pos;
            value = formula.mid(b, pos - b).toInt();
            absolute = true;
        }
        // A relative offset that leaves the sheet fails here. For example, R[-3] in row 2 gives
        // -1.
        return value >= 1 && value <= limit;
    };
    while (i < n) {
        QChar c = formula[i];
        // Text in quotes is copied unchanged. An unclosed quote copies the rest of the formula.
        if (c == '"') {
            int close = int(formula.indexOf('"', i + 1));
            if (close < 0) close = n - 1;
            out += formula.mid(i, close - i + 1);
            i = close + 1;
            continue;
        }
        // An R right after a letter, digit, "_" or "." is inside a name, so it is not a reference.
        // A name such as ROUND gets past this test but has no C after its R part, so the name
        // branch below copies it.
        if ((c == 'R' || c == 'r') && (i == 0 || !IsNameChar(formula[i - 1]))) {
            int pos = i + 1, r = 0, col = 0;
            bool absR = false, absC = false;
            bool rowOk = part(pos, row, MaxRows, r, absR);
            if (pos < n && (formula[pos] == 'C' || formula[pos] == 'c')) {
                ++pos;
                bool colOk = part(pos, column, MaxColumns, col, absC);
                // A reference must end at a character that cannot continue a name. Otherwise, as
                // in "RC2X", the whole word is copied as a name.
                if (pos >= n || !IsNameChar(formula[pos])) {
                    // The error is reported only for a complete reference. A malformed R part that
                    // is not followed by C is copied as text instead.
                    if (!rowOk || !colOk) {
                        if (error) *error = QStringLiteral("ссылка за пределами листа: ") + formula.mid(i, pos - i);
                        return std::nullopt;
                    }
                    out += CellName(r, col, absR, absC);
                    i = pos;
                    continue;
                }
            }
        }
        // a name (function, sheet) is copied whole so its letters are not read as references
        if (c.isLetter() || c == '_') {
            int b = i;
            while (i < n && (IsNameChar(formula[i]))) ++i;
            out += formula.mid(b, i - b);
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}
