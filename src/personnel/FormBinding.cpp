/*
 * Keeps the widgets of a record form in step with the current row of a DataSet and passes user
 * input back through the setter. Each Bind call records a widget with its column in one of four
 * lists and wires its change signal to Apply or CommitLine. Refresh walks all the lists and
 * rewrites the widgets from the row, and the data-set listener calls Refresh on every change. The
 * m_refreshing flag, shared by Refresh, ReloadLookups and the handlers, stops widget changes made
 * while showing the row from being sent back to the setter.
 */
#include "personnel/FormBinding.h"
#include "ui/DisplayRules.h"
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>

FormBinding::FormBinding(DataSet &set, Setter setter, QObject *parent)
    : QObject(parent), m_set(set), m_setter(std::move(setter))
{
    // Every row event and state change leads to a full Refresh, which shows the new current row or
    // clears the fields.
    DataSet::Listener l;
    l.rows.reset = [this] { Refresh(); };
    l.rows.inserted = [this](int) { Refresh(); };
    l.rows.removed = [this](int) { Refresh(); };
    l.rows.changed = [this](int) { Refresh(); };
    l.rows.currentChanged = [this] { Refresh(); };
    l.stateChanged = [this](DataSet::State) { Refresh(); };
    m_listener = m_set.AddListener(std::move(l));
}

FormBinding::~FormBinding()
{
    // The listener lambdas capture this, so they are removed before the binding goes.
    m_set.RemoveListener(m_listener);
}

QString FormBinding::DisplayText(const MemColumn &column, const Value &value)
{
    if (value.isNull()) return {};
    switch (column.type) {
    case ColumnType::Money2:
        // A Money2 column is shown as a percentage rather than a sum when its name marks it as a
        // percent column.
        return IsPercentColumn(column.name) ? PercentDisplay(value.toDouble()) : MoneyDisplay(value.toMoney());
    case ColumnType::Money4: return value.toMoney().ToString(4);
    case ColumnType::Double:
        if (IsPercentColumn(column.name)) return PercentDisplay(value.toDouble());
        if (IsShareColumn(column.name)) return ShareDisplay(value.toDouble());
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case ColumnType::Date: return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    default: return value.toString();
    }
}

bool FormBinding::HasRow() const
{
    return m_set.IsOpen() && !m_set.IsEmpty();
}

void FormBinding::BindLine(QLineEdit *edit, const QString &column, bool displayOnly)
{
    m_lines.push_back({edit, column, displayOnly});
    if (displayOnly) {
        edit->setReadOnly(true);
        return;
    }
    // The handler finds its Line by widget pointer rather than holding a reference into m_lines,
    // because a later push_back may reallocate the vector.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        if (m_refreshing) return;
        for (const Line &l : m_lines)
            if (l.edit == edit) {
                if (auto failure = CommitLine(l); failure && m_onRefused) m_onRefused(*failure);
                return;
            }
    });
}

void FormBinding::BindCheck(QCheckBox *box, const QString &column)
{
    m_checks.push_back({box, column});
    connect(box, &QCheckBox::toggled, this, [this, column](bool on) {
        if (!m_refreshing) Apply(column, on ? QStringLiteral("1") : QStringLiteral("0"));
    });
}

void FormBinding::BindButtons(QButtonGroup *group, const QString &column)
{
    m_buttons.push_back({group, column});
    // idToggled also fires for the button switched off; only the one switched on hands over its id
    // as the value.
    connect(group, &QButtonGroup::idToggled, this, [this, column](int id, bool on) {
        if (!m_refreshing && on) Apply(column, QString::number(id));
    });
}

void FormBinding::BindLookup(QComboBox *combo, const QString &column, const DataSet &lookup, const QString &keyColumn,
                             const QString &textColumn)
{
    m_lookups.push_back({combo, column, &lookup, keyColumn, textColumn});
    connect(combo, &QComboBox::activated, this, [this, combo, column](int index) {
        if (m_refreshing) return;
        // The first, empty entry carries no data, so choosing it hands an empty text to the
        // setter.
        const QVariant key = combo->itemData(index);
        Apply(column, key.isValid() ? key.toString() : QString());
    });
    ReloadLookups();
}

void FormBinding::ReloadLookups()
{
    // The earlier flag value is restored rather than cleared, so a call made while the flag is
    // already set leaves it set.
    const bool was = m_refreshing;
    m_refreshing = true;
    for (const Lookup &l : m_lookups) {
        if (!l.combo) continue;
        l.combo->clear();
        // Each combo is rebuilt with the empty entry at index 0, then one entry per look-up row
        // with its 64-bit key as data. A closed look-up or a missing key or text column leaves
        // only the empty entry.
        l.combo->addItem(QString());
        if (!l.lookup->IsOpen()) continue;
        const MemTable &t = l.lookup->Table();
        const int k = t.ColumnIndex(l.key), x = t.ColumnIndex(l.text);
        if (k < 0 || x < 0) continue;
        for (int r = 0; r < t.RecordCount(); ++r)
            l.combo->addItem(t.ValueAt(r, x).toString(), QVariant::fromValue(t.ValueAt(r, k).toInt64()));
    }
    m_refreshing = was;
    Refresh();
}

void FormBinding::Apply(const QString &column, const QString &text)
{
    if (!HasRow()) return;
    std::optional<CheckFailure> failure;
    try {
        failure = m_setter(column, text);
    } catch (const DbError &e) {
        failure = CheckFailure{e.text(), column};
    }
    // On a refusal the widgets are reset from the unchanged row before the message is shown.
    if (failure) {
        Refresh();  // the old value comes back
        if (m_onRefused) m_onRefused(*failure);
    }
}

std::optional<CheckFailure> FormBinding::CommitLine(const Line &line)
{
    // Only a line edited since the last Refresh or commit goes to the setter; leaving an untouched
    // field does nothing.
    if (!line.edit || line.displayOnly || !HasRow() || !line.edit->isModified()) return std::nullopt;
    std::optional<CheckFailure> failure;
    try {
        failure = m_setter(line.column, line.edit->text());
    } catch (const DbError &e) {
        failure = CheckFailure{e.text(), line.column};
    }
    if (!failure) {
        // With the modified flag cleared, Refresh no longer skips the focused line and rewrites it
        // with the value's display text.
        line.edit->setModified(false);
        Refresh();
    }
    // A refused text stays in the field for correction.
    return failure;
}

std::optional<CheckFailure> FormBinding::CommitPending()
{
    // Lines are committed in binding order and the loop stops at the first refusal; lines before
    // it stay committed.
    for (const Line &l : m_lines)
        if (l.edit && l.edit->isModified())
            if (auto failure = CommitLine(l)) return failure;
    return std::nullopt;
}

bool FormBinding::HasPendingText() const
{
    for (const Line &l : m_lines)
        if (l.edit && l.edit->isModified()) return true;
    return false;
}

QWidget *FormBinding::WidgetFor(const QString &column) const
{
    // Lines, check boxes, look-ups and button groups are searched in that order, ignoring case;
    // for a group, its first button stands for the field.
    for (const Line &l : m_lines)
        if (l.column.compare(column, Qt::CaseInsensitive) == 0) return l.edit;
    for (const Check &c : m_checks)
        if (c.column.compare(column, Qt::CaseInsensitive) == 0) return c.box;
    for (const Lookup &l : m_lookups)
        if (l.column.compare(column, Qt::CaseInsensitive) == 0) return l.combo;
    for (const Buttons &b : m_buttons)
        if (b.column.compare(column, Qt::CaseInsensitive) == 0 && b.group && !b.group->buttons().isEmpty())
            return b.group->buttons().first();
    return nullptr;
}

void FormBinding::SetEditable(bool editable)
{
    m_editable = editable;
    Refresh();
}

void FormBinding::Refresh()
{
    if (m_refreshing) return;
    m_refreshing = true;
    const bool row = HasRow();
    const bool enabled = row && m_editable;
    auto value = [&](const QString &column) -> Value { return row ? m_set.Field(column) : Value(); };
    for (const Line &l : m_lines) {
        if (!l.edit) continue;
        l.edit->setReadOnly(!enabled || l.displayOnly);
        // A text being typed is not overwritten by changes elsewhere in the row.
        if (l.edit->isModified() && l.edit->hasFocus() && row) continue;
        // A column missing from the table shows blank, and without a row even a line being typed
        // in is cleared.
        const int c = m_set.Table().ColumnIndex(l.column);
        const QString text = row && c >= 0 ? DisplayText(m_set.Table().Column(c), value(l.column)) : QString();
        if (l.edit->text() != text) {
            l.edit->setText(text);
            // a long name shows its beginning (the window gives a cut one its whole text as tooltip)
            if (l.displayOnly) l.edit->setCursorPosition(0);
        }
        l.edit->setModified(false);
    }
    for (const Check &c : m_checks) {
        if (!c.box) continue;
        c.box->setEnabled(enabled);
        // Only the value 1 ticks the box; NULL or any other value leaves it unticked.
        c.box->setChecked(row && value(c.column).toInt64() == 1);
    }
    for (const Buttons &b : m_buttons) {
        if (!b.group) continue;
        const Value v = value(b.column);
        for (QAbstractButton *button : b.group->buttons()) button->setEnabled(enabled);
        QAbstractButton *on = v.isNull() ? nullptr : b.group->button(v.toInt());
        if (on) {
            on->setChecked(true);
        } else {
            // An exclusive group will not let its last checked button be unchecked, so exclusivity
            // is lifted while every button is cleared for a NULL or unknown id.
            b.group->setExclusive(false);
            for (QAbstractButton *button : b.group->buttons()) button->setChecked(false);
            b.group->setExclusive(true);
        }
    }
    for (const Lookup &l : m_lookups) {
        if (!l.combo) continue;
        l.combo->setEnabled(enabled);
        const Value v = value(l.column);
        int index = 0;
        if (!v.isNull()) {
            const int found = l.combo->findData(QVariant::fromValue(v.toInt64()));
            // A key that none of the combo entries holds falls back to the empty entry.
            index = found >= 0 ? found : 0;
        }
        l.combo->setCurrentIndex(index);
    }
    m_refreshing = false;
}
