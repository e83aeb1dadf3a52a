#pragma once
// What a data grid shows in one column: the field it reads, its title ("Профессия|Код" for a
// two-level title), how the value is shown and edited, what its footer shows and whether the
// filter row offers a box for it. Columns are declared once per window; the grid resolves the
// field names to column indexes of the table when the table opens, never per cell.
#include "db/Value.h"
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>
#include <utility>
#include <vector>

class MemTable;
class RowView;

enum class GridColumnKind {
    Auto,      // from the field's type: numbers, money, dates, flags as check boxes, text
    Text,
    Number,    // integers and floating numbers; `decimals` fixes the places shown
    Money,     // two places, thousands in groups
    Date,
    Check,     // a flag (1/0) or a boolean, drawn and edited as a check box
    PickList,  // fixed values with their texts ("Компенсационная" = 1)
    Lookup,    // the field holds a key of another table; the column shows and offers that table's text
};

enum class FooterKind { None, Sum, Count, Text };

// The other table a look-up column takes its texts from. `display` is shown in the cell;
// `listColumns` are the columns of the drop-down (the display column when empty), e.g. code
// and name for the code column, name and code for the name column.
struct GridLookup {
    const MemTable *source = nullptr;
    QString sourceKey;
    QString display;
    QStringList listColumns;
    bool allowEmpty = false;  // the drop-down offers an empty line that clears the key
    int listRows = 15;        // rows the drop-down shows at once
};

struct GridColumn {
    QString field;   // column of the table; for a look-up, the key field it sets
    QString title;   // "|" separates the levels of a two-level title
    int width = 0;   // pixels; 0: enough for the title and typical values
    GridColumnKind kind = GridColumnKind::Auto;
    int decimals = -1;       // Number: places shown (-1: as many as the value has)
    bool readOnly = false;
    Qt::Alignment alignment = {};  // default: numbers right, dates and flags centred, text left
    std::vector<std::pair<Value, QString>> pickList;
    GridLookup lookup;
    QString sortField;       // what a title click sorts by (default: `field`)
    FooterKind footer = FooterKind::None;
    QString footerText;      // FooterKind::Text
    bool filterable = true;  // the filter row offers a box

    // Builders for the declarations of the windows.
    static GridColumn Of(const QString &field, const QString &title, int width = 0)
    {
        GridColumn c;
        c.field = field;
        c.title = title;
        c.width = width;
        return c;
    }
    GridColumn &ReadOnly(bool ro = true) { readOnly = ro; return *this; }
    GridColumn &Kind(GridColumnKind k) { kind = k; return *this; }
    GridColumn &Decimals(int d) { decimals = d; return *this; }
    GridColumn &Width(int w) { width = w; return *this; }
    GridColumn &Align(Qt::Alignment a) { alignment = a; return *this; }
    GridColumn &Pick(std::vector<std::pair<Value, QString>> items)
    {
        kind = GridColumnKind::PickList;
        pickList = std::move(items);
        return *this;
    }
    GridColumn &Lookup(const MemTable &source, const QString &sourceKey, const QString &display,
                       QStringList listColumns = {}, bool allowEmpty = false)
    {
        kind = GridColumnKind::Lookup;
        lookup.source = &source;
        lookup.sourceKey = sourceKey;
        lookup.display = display;
        lookup.listColumns = std::move(listColumns);
        lookup.allowEmpty = allowEmpty;
        return *this;
    }
    GridColumn &ListRows(int rows) { lookup.listRows = rows; return *this; }
    GridColumn &SortBy(const QString &f) { sortField = f; return *this; }
    GridColumn &Footer(FooterKind k, const QString &text = {})
    {
        footer = k;
        footerText = text;
        return *this;
    }
    GridColumn &NoFilter() { filterable = false; return *this; }

    // The two levels of the title; the upper one is empty for a one-level title.
    QString UpperTitle() const { int i = title.indexOf('|'); return i < 0 ? QString() : title.left(i); }
    QString LowerTitle() const { int i = title.indexOf('|'); return i < 0 ? title : title.mid(i + 1); }
};
