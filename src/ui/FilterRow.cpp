/*
 * FilterRow keeps one filter entry per grid column and announces each change, so every header
 * bound to it shows the same conditions; FilterCombo is the drop-down of a chooser column, with a
 * key list kept parallel to its items.
 */
#include "ui/FilterRow.h"
#include <QAbstractItemView>

void FilterRow::SetText(int c, const QString &text)
{
    // Out-of-range columns and unchanged text are ignored, so writing back a value just received
    // sends no second changed signal.
    if (c < 0 || c >= int(m_entries.size()) || m_entries[c].text == text) return;
    m_entries[c].text = text;
    emit changed(c);
}

void FilterRow::SetKey(int c, const Value &key)
{
    if (c < 0 || c >= int(m_entries.size()) || m_entries[c].key == key) return;
    m_entries[c].key = key;
    emit changed(c);
}

void FilterRow::Clear()
{
    // Nothing is emitted when there was nothing to clear.
    if (IsEmpty()) return;
    for (auto &e : m_entries) e = GridFilterEntry();
    emit cleared();
}

bool FilterRow::IsEmpty() const
{
    for (const auto &e : m_entries)
        if (!e.IsEmpty()) return false;
    return true;
}

// --- FilterCombo ---------------------------------------------------------------------------------

FilterCombo::FilterCombo(const GridModel &model, int column, QWidget *parent)
    : QComboBox(parent), m_model(model), m_column(column)
{
    setProperty("fontGroup", "none");  // follows the grid's font, not the entry fields'
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(1);
    Fill();
}

void FilterCombo::Fill()
{
    // The chosen key survives the refill and is restored by key, not by index; signals stay
    // blocked, so the refill reports no index change.
    const Value keep = CurrentKey();
    const bool blocked = blockSignals(true);
    clear();
    m_keys.clear();
    // Item 0 is the empty line, paired with a null key, so item indexes and key indexes match.
    addItem(QString());
    m_keys.emplace_back();
    const GridColumn &col = m_model.Column(m_column);
    switch (m_model.KindOf(m_column)) {
    case GridColumnKind::Check:
        addItem(QStringLiteral("Да"));
        m_keys.emplace_back(1);
        addItem(QStringLiteral("Нет"));
        m_keys.emplace_back(0);
        break;
    case GridColumnKind::PickList:
        for (const auto &[v, text] : col.pickList) {
            addItem(text);
            m_keys.push_back(v);
        }
        break;
    case GridColumnKind::Lookup: {
        const GridLookup &lk = col.lookup;
        // Without an open source, or with an unknown key or display column, only the empty line is
        // offered.
        if (!lk.source || !lk.source->IsOpen()) break;
        const int k = lk.source->ColumnIndex(lk.sourceKey), d = lk.source->ColumnIndex(lk.display);
        if (k < 0 || d < 0) break;
        for (int r = 0; r < lk.source->RecordCount(); ++r) {
            addItem(lk.source->ValueAt(r, d).toString());
            m_keys.push_back(lk.source->ValueAt(r, k));
        }
        break;
    }
    default: break;
    }
    SelectKey(keep);
    blockSignals(blocked);
}

void FilterCombo::SelectKey(const Value &key)
{
    int found = 0;
    if (!key.isNull()) {
        const QString k = key.toString();
        // Keys compare as text, so an integer 5 matches a stored "5"; an unknown or null key
        // selects the empty line at index 0.
        for (size_t i = 1; i < m_keys.size(); ++i)
            if (m_keys[i].toString() == k) {
                found = int(i);
                break;
            }
    }
    const bool blocked = blockSignals(true);
    setCurrentIndex(found);
    blockSignals(blocked);
}

Value FilterCombo::CurrentKey() const
{
    const int i = currentIndex();
    return i >= 0 && i < int(m_keys.size()) ? m_keys[i] : Value();
}

void FilterCombo::showPopup()
{
    if (m_model.KindOf(m_column) == GridColumnKind::Lookup) Fill();
    // the list is as wide as its texts, however narrow the column
    int w = width();
    const QFontMetrics fm(font());
    // Each text gets 40 px of room; the list is at least as wide as the box and at most 600 px.
    for (int i = 0; i < count(); ++i) w = std::max(w, fm.horizontalAdvance(itemText(i)) + 40);
    view()->setMinimumWidth(std::min(w, 600));
    QComboBox::showPopup();
}
