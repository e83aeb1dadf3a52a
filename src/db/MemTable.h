#pragma once
// A typed in-memory table: the staging table in which reports build their rows, and the row
// store under DataSet. Columns are addressed by index; names are resolved once (ColumnIndex)
// so the hot paths never compare strings. Cells are kept per column in typed arrays (8 bytes
// for numbers, dates and money) rather than as Values: 100,000 rows of 30 columns stay near
// 30 MB instead of 100 MB, which is what appending them costs.
//
// Every value put in is converted to its column's type on the way in, so what is read back
// is always of that type: Integer, BigInt and Key hold Value::Type::Integer, Double holds
// double, Money2 and Money4 hold Money (rounded half away from zero to 2 or 4 places), Text
// holds QString (a text longer than the column is refused, SQLSTATE 22001), Date, Time and
// Timestamp hold their Qt types, Bool holds Value::FromBool. An empty text read into any
// non-text column is NULL. A value that cannot be converted is refused with DbError
// (SQLSTATE 22018, or 22003 when out of range) naming the column; the row is left unchanged.
#include "db/DbError.h"
#include "db/Value.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct ColumnInfo;

enum class ColumnType { Integer, BigInt, Double, Money2, Money4, Text, Date, Time, Timestamp, Bool, Key };

struct MemColumn {
    QString name;
    ColumnType type = ColumnType::Integer;
    int size = 0;  // Text: most characters; 0 means no limit
};

class MemTable;

// Read access to one row (filters, calculated fields, checks).
class RowView {
public:
    RowView(const MemTable &table, int slot) : m_table(table), m_slot(slot) {}
    Value operator[](int column) const;
    Value Get(const QString &name) const;  // throws DbError for an unknown column
    const MemTable &Table() const { return m_table; }
private:
    const MemTable &m_table;
    int m_slot;
};

// Column name -> value, for append, insert, edit and locate.
using FieldValues = std::vector<std::pair<QString, Value>>;

struct SortKey {
    QString column;
    bool descending = false;
};

struct LocateOptions {
    bool caseInsensitive = false;  // text columns only
    bool partialKey = false;       // text columns: the row's text starts with the value given
};

// Identity of a row that survives sorting, filtering, inserts and deletes around it. A bookmark
// of a table that was opened again since is no longer valid.
using Bookmark = int64_t;

class MemTable {
public:
    MemTable() = default;
    explicit MemTable(std::vector<MemColumn> columns) { SetColumns(std::move(columns)); }

    // --- columns -------------------------------------------------------------------------
    void SetColumns(std::vector<MemColumn> columns);  // closes the table
    void AddColumn(const MemColumn &column);          // closes the table
    // The column a prepared statement's output column gives (scratch table TMPCACHE included).
    static MemColumn ColumnFrom(const ColumnInfo &info);
    void SetColumnsFrom(const std::vector<ColumnInfo> &info);
    int ColumnCount() const { return int(m_columns.size()); }
    const MemColumn &Column(int index) const { return m_columns[index]; }
    const std::vector<MemColumn> &Columns() const { return m_columns; }
    int ColumnIndex(const QString &name) const;    // case-insensitive; -1 when absent
    int RequireColumn(const QString &name) const;  // throws DbError when absent
    // Converts to the column's type by the rules above; throws DbError naming the column.
    static Value Convert(const MemColumn &column, const Value &value);
    Value Convert(int column, const Value &value) const { return Convert(m_columns[column], value); }

    // --- life ----------------------------------------------------------------------------
    void Open();  // opens empty; drops every row, filter and sort of an earlier run
    void Close();
    bool IsOpen() const { return m_open; }

    // --- rows ----------------------------------------------------------------------------
    // A new row at the end; the named columns set, the rest NULL. It becomes current.
    void Append(const FieldValues &values = {});
    // All columns in order (converted like Append).
    void AppendValues(std::vector<Value> values);
    // A new row before the current one (at the end when the table is empty). It becomes current.
    void Insert(const FieldValues &values = {});
    void Edit(const FieldValues &values);  // all or nothing
    void SetField(int column, const Value &value);
    void SetField(const QString &name, const Value &value) { SetField(RequireColumn(name), value); }
    Value Field(int column) const;
    Value Field(const QString &name) const { return Field(RequireColumn(name)); }
    bool IsNull(int column) const;
    std::vector<Value> CurrentValues() const;
    RowView Current() const;
    // Removes the current row; the next row becomes current (the new last one, with Eof set,
    // when the last was removed), so "while (!Eof()) if (...) Delete(); else Next();" works.
    void Delete();

    // --- walking (over the visible rows) ---------------------------------------------------
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return m_visible.empty(); }
    int RecNo() const { return m_visible.empty() ? 0 : m_pos + 1; }  // 1-based; 0 when empty
    bool SetRecNo(int recNo);
    int RecordCount() const { return int(m_visible.size()); }
    int TotalCount() const { return m_alive; }  // ignoring the filter

    // Random access to visible rows without moving the current row (item models).
    Value ValueAt(int row, int column) const { return Cell(m_visible[row], column); }
    std::vector<Value> ValuesAt(int row) const { return RowOf(m_visible[row]); }
    Bookmark BookmarkAt(int row) const { return m_idBase + m_visible[row]; }
    RowView RowAt(int row) const { return RowView(*this, m_visible[row]); }
    void SetValueAt(int row, int column, const Value &value);  // converted like SetField

    // --- sort, filter, locate --------------------------------------------------------------
    // Stable; NULL first when ascending. Text sorts alphabetically without regard to case, "Ё"
    // right after "Е". Later appends go to the end. The current row stays current.
    void Sort(const std::vector<SortKey> &keys);
    void SortByIndex(const std::vector<std::pair<int, bool>> &columnDescending);
    const std::vector<SortKey> &SortKeys() const { return m_sortKeys; }

    // Only rows for which the predicate holds are visited. Rows appended or edited later stay
    // visible until the filter is set again (a report editing the rows it walks never loses one).
    void SetFilter(std::function<bool(const RowView &)> predicate);
    // "DEP_ID = 5", "A <> 'x' AND B >= 1.5", "C = NULL", "C IS NOT NULL": =, <>, <, >, <=, >=,
    // AND; integers, decimals, quoted text ('' for a quote), NULL. Literals are converted to
    // the column's type. "= NULL" matches NULL; a NULL field matches "<> value" and nothing else.
    void SetFilter(const QString &expression);
    // The predicate of such an expression, for combining with others.
    std::function<bool(const RowView &)> CompileFilter(const QString &expression) const;
    void ClearFilter();
    bool IsFiltered() const { return bool(m_filter); }
    const QString &FilterText() const { return m_filterText; }

    // First visible row with those values (NULL matches NULL); it becomes current. False and
    // nothing moves when there is none.
    bool Locate(const FieldValues &values, LocateOptions options = {});
    bool LocateNext(const FieldValues &values, LocateOptions options = {});  // after the current row

    // --- bookmarks ---------------------------------------------------------------------------
    Bookmark GetBookmark() const;  // of the current row; -1 when empty
    bool BookmarkValid(Bookmark b) const;  // a row of this opening that was not deleted
    bool GotoBookmark(Bookmark b);         // false when the row is gone or filtered out
    // Values of any row of this opening, deleted ones included; empty for a foreign bookmark.
    std::vector<Value> RowValues(Bookmark b) const;
    // Puts values back into a row, e.g. to undo an edit.
    void RestoreRow(Bookmark b, const std::vector<Value> &values);
    // Brings a deleted row back at its old place.
    bool Undelete(Bookmark b);
    // Deletes any row of this opening, visible or not; the current row stays where it is.
    bool Remove(Bookmark b);
    // Every row not deleted, filtered out or not, in table order.
    std::vector<Bookmark> Bookmarks() const;
    // Reading and setting any row of this opening, visible or not (a foreign bookmark throws).
    RowView ViewOf(Bookmark b) const;
    void SetValue(Bookmark b, int column, const Value &value);
    int VisibleRowOf(Bookmark b) const;  // -1 when deleted or filtered out

    // --- notifications (for item models) -------------------------------------------------------
    struct Listener {
        std::function<void()> reset;            // everything may have changed
        std::function<void(int row)> inserted;  // visible row index, after the fact
        std::function<void(int row)> removed;
        std::function<void(int row)> changed;
        std::function<void()> currentChanged;
    };
    int AddListener(Listener listener);
    void RemoveListener(int id);
    // While disabled (nested), nothing is reported; enabling again reports one reset if anything changed.
    void DisableNotifications() { ++m_quiet; }
    void EnableNotifications();

private:
    friend class RowView;
    // An array grown in fixed blocks: appending never moves what is already there.
    template <class T>
    class Blocks {
    public:
        T &operator[](size_t i) { return m_blocks[i >> kShift][i & kMask]; }
        const T &operator[](size_t i) const { return m_blocks[i >> kShift][i & kMask]; }
        void push_back(T v)
        {
            if ((m_size >> kShift) == m_blocks.size()) m_blocks.emplace_back(new T[kMask + 1]());
            (*this)[m_size++] = std::move(v);
        }
    private:
        static constexpr size_t kShift = 12, kMask = (size_t(1) << kShift) - 1;
        std::vector<std::unique_ptr<T[]>> m_blocks;
        size_t m_size = 0;
    };
    // The cells of one column, indexed by slot. Integer kinds, money (ten-thousandths), dates
    // (Julian day), times (milliseconds) and flags live in `ints`.
    struct Store {
        Blocks<uint8_t> null;
        Blocks<int64_t> ints;
        Blocks<double> dbls;
        Blocks<QString> texts;
        Blocks<QDateTime> stamps;
    };
    Value Cell(int slot, int column) const;
    void Put(int slot, int column, const Value &converted);
    int CompareSlots(int column, int a, int b) const;
    std::vector<Value> RowOf(int slot) const;
    void RequireOpen() const;
    void RequireCurrent() const;
    int SlotOf(Bookmark b) const;
    void Rebuild(int keepSlot);
    std::vector<std::pair<int, Value>> ConvertFields(const FieldValues &values) const;
    int NewSlot();
    void AddSlot(int slot, int visiblePos, int orderBeforeSlot);
    bool Matches(int slot, const std::vector<std::pair<int, Value>> &keys, LocateOptions options) const;
    bool LocateFrom(int pos, const FieldValues &values, LocateOptions options);
    void NotifyReset();
    void NotifyRow(int kind, int row);
    void NotifyCurrent();

    std::vector<MemColumn> m_columns;
    QHash<QString, int> m_index;  // upper-case name -> column
    bool m_open = false;
    std::vector<Store> m_stores;  // one per column
    std::vector<uint8_t> m_live;  // per slot: every row of this opening, deleted ones too
    std::vector<int> m_order;     // slots in table order
    std::vector<int> m_visible;   // alive slots passing the filter, in table order
    int m_alive = 0;
    int m_pos = 0;
    bool m_eof = true, m_bof = true;
    Bookmark m_idBase = 0;
    std::vector<SortKey> m_sortKeys;
    std::function<bool(const RowView &)> m_filter;
    QString m_filterText;
    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextListener = 1;
    int m_quiet = 0;
    bool m_missed = false;
};

// Order used by MemTable sorts for two values of one column type (NULL first).
int CompareCells(ColumnType type, const Value &a, const Value &b);
// Alphabetical order of texts without regard to case, "Ё" after "Е"; ties broken by code point.
int CompareTextRu(const QString &a, const QString &b);
