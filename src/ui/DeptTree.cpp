/*
 * Shows the rows of a MemTable as a read-only tree, reading the table either directly or through a
 * DataSet. Each item carries its row's key and hangs under the item whose key matches the row's
 * parent field. Attach registers one listener: inserts, removals and resets rebuild the whole
 * tree, while a changed row goes to OnRowChanged, which only retitles the item unless its
 * placement changed. Rebuild keeps the selection and the folded nodes by key. m_rebuilding keeps
 * the current-item handler quiet during a rebuild. When a node becomes current outside a rebuild,
 * OnCurrentItemChanged locates its row in the source and emits currentNodeChanged.
 */
#include "ui/DeptTree.h"
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QTreeWidgetItemIterator>

namespace {
// Item data roles. KeyRole holds the row's key; RootRole marks items placed at the top level.
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int RootRole = Qt::UserRole + 2;

// Integer keys are stored as qlonglong so that KeyOf can return an integer Value. Other keys are
// stored as text, and a NULL key as an invalid QVariant.
QVariant KeyVariant(const Value &v)
{
    if (v.isNull()) return {};
    if (v.type() == Value::Type::Integer) return QVariant::fromValue<qlonglong>(v.toInt64());
    return v.toString();
}
}

DeptTree::DeptTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(false);  // a double click chooses or edits
    connect(this, &QTreeWidget::currentItemChanged, this, [this] { OnCurrentItemChanged(); });
    // Expanding or collapsing an item swaps its open or closed folder image.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *i) { UpdateIcon(i); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *i) { UpdateIcon(i); });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { emit nodeActivated(); });
}

DeptTree::~DeptTree()
{
    // Removing the listener ensures the source never calls back into a destroyed tree.
    Detach();
}

void DeptTree::SetSource(DataSet &data, const QString &keyField, const QString &parentField, const QString &textField)
{
    // The data set's own table is the one read. The data set is kept for locating rows and for
    // registering the listener.
    Attach(const_cast<MemTable &>(data.Table()), &data, keyField, parentField, textField);
}

void DeptTree::SetSource(MemTable &table, const QString &keyField, const QString &parentField, const QString &textField)
{
    Attach(table, nullptr, keyField, parentField, textField);
}

void DeptTree::Attach(MemTable &table, DataSet *data, const QString &keyField, const QString &parentField,
                      const QString &textField)
{
    // Any earlier source is dropped first, so the tree listens to one source at a time.
    Detach();
    m_table = &table;
    m_data = data;
    m_keyField = keyField;
    m_parentField = parentField;
    m_textField = textField;
    // Inserts, removals and resets rebuild the whole tree; only a changed row takes the cheaper
    // path.
    MemTable::Listener l;
    l.reset = [this] { Rebuild(); };
    l.inserted = [this](int) { Rebuild(); };
    l.removed = [this](int) { Rebuild(); };
    l.changed = [this](int row) { OnRowChanged(row); };
    // Over a data set the listener goes into the data set's rows part; otherwise it goes to the
    // table. Detach removes it from the same place.
    if (m_data) {
        DataSet::Listener dl;
        dl.rows = std::move(l);
        m_listener = m_data->AddListener(std::move(dl));
    } else {
        m_listener = m_table->AddListener(std::move(l));
    }
    Rebuild();
}

void DeptTree::Detach()
{
    if (m_data) m_data->RemoveListener(m_listener);
    else if (m_table) m_table->RemoveListener(m_listener);
    m_data = nullptr;
    m_table = nullptr;
    m_listener = 0;
}

void DeptTree::Rebuild()
{
    // The selected key and the keys of folded nodes are captured before clear() destroys the
    // items.
    const Value keep = CurrentKey();
    // what was folded stays folded
    QSet<QString> collapsed;
    // Only nodes with children can be folded. Their keys are compared as text.
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if ((*it)->childCount() > 0 && !(*it)->isExpanded()) collapsed.insert((*it)->data(0, KeyRole).toString());
    // On the first build, when there are no items yet, every node is expanded.
    const bool first = topLevelItemCount() == 0;

    // Set before clear(), which changes the current item. This keeps OnCurrentItemChanged from
    // locating rows while the tree is rebuilt.
    m_rebuilding = true;
    clear();
    if (m_table && m_table->IsOpen()) {
        const int k = m_table->ColumnIndex(m_keyField), p = m_table->ColumnIndex(m_parentField),
                  t = m_table->ColumnIndex(m_textField);
        // If any of the three fields is missing, the tree stays empty.
        if (k >= 0 && p >= 0 && t >= 0) {
            const int n = m_table->RecordCount();
            QHash<QString, QTreeWidgetItem *> byKey;
            std::vector<QTreeWidgetItem *> items(n, nullptr);
            std::vector<QString> parents(n);
            // First pass: one item for each row that has a key, plus a map from key text to item.
            // With duplicate keys the first row is the one children attach to; later duplicates
            // still appear.
            for (int r = 0; r < n; ++r) {
                const Value key = m_table->ValueAt(r, k);
                if (key.isNull()) continue;  // a row not saved yet has no place in the tree
                auto *item = new QTreeWidgetItem(QStringList(m_table->ValueAt(r, t).toString()));
                item->setData(0, KeyRole, KeyVariant(key));
                items[r] = item;
                parents[r] = m_table->ValueAt(r, p).toString();
                if (!byKey.contains(key.toString())) byKey.insert(key.toString(), item);
            }
            // Second pass, so a row can hang under a parent that comes after it in the table.
            for (int r = 0; r < n; ++r) {
                QTreeWidgetItem *item = items[r];
                if (!item) continue;
                // An empty parent or a parent of "0" makes the row a root, as does a parent key
                // found in no row.
                QTreeWidgetItem *parent = parents[r].isEmpty() || parents[r] == QLatin1String("0") ? nullptr
                                                                                                     : byKey.value(parents[r]);
                // a parent reference that loops back is cut at the row itself
                for (QTreeWidgetItem *a = parent; a; a = a->parent())
                    if (a == item) {
                        parent = nullptr;
                        break;
                    }
                // Example: rows A (parent B) and B (parent A). A goes under B. B's ancestor walk
                // then reaches B itself through A, so B becomes a root.
                if (parent && parent != item) {
                    parent->addChild(item);
                } else {
                    // Roots are flagged with RootRole, which UpdateIcon reads, and drawn bold in
                    // RootColor.
                    addTopLevelItem(item);
                    item->setData(0, RootRole, true);
                    QFont f = item->font(0);
                    f.setBold(true);
                    item->setFont(0, f);
                    item->setForeground(0, RootColor());
                }
            }
        }
    }
    // Folding is restored by key once every item is placed; the icons follow the expanded state.
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        QTreeWidgetItem *item = *it;
        item->setExpanded(first || !collapsed.contains(item->data(0, KeyRole).toString()));
        UpdateIcon(item);
    }
    if (!keep.isNull()) SelectKey(keep);
    // Still under m_rebuilding, so restoring the old key or falling back to the first root does
    // not locate a row.
    if (!currentItem() && topLevelItemCount() > 0) setCurrentItem(topLevelItem(0));
    m_rebuilding = false;
}

void DeptTree::UpdateIcon(QTreeWidgetItem *item)
{
    if (!item) return;
    QStyle *s = style();
    // Roots get the home image, branches an open or closed folder by their state, and leaves a
    // file image.
    if (item->data(0, RootRole).toBool()) item->setIcon(0, s->standardIcon(QStyle::SP_DirHomeIcon));
    else if (item->childCount() > 0)
        item->setIcon(0, s->standardIcon(item->isExpanded() ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
    else item->setIcon(0, s->standardIcon(QStyle::SP_FileIcon));
}

void DeptTree::OnRowChanged(int row)
{
    // Changes during a rebuild are ignored. A missing field or a row index out of range falls back
    // to a full rebuild.
    if (!m_table || m_rebuilding) return;
    const int k = m_table->ColumnIndex(m_keyField), p = m_table->ColumnIndex(m_parentField),
              t = m_table->ColumnIndex(m_textField);
    if (k < 0 || p < 0 || t < 0 || row < 0 || row >= m_table->RecordCount()) return Rebuild();
    QTreeWidgetItem *item = ItemOfKey(m_table->ValueAt(row, k));
    if (!item) {
        // No item for the row's key. A row that has just received a key needs a rebuild to appear;
        // a row still without one stays out.
        if (!m_table->ValueAt(row, k).isNull()) Rebuild();  // a row got its key
        return;
    }
    const QString parent = m_table->ValueAt(row, p).toString();
    const QString shownParent = item->parent() ? item->parent()->data(0, KeyRole).toString() : QString();
    // The row counts as a root when its parent is empty, "0" or missing from the tree. Moving
    // between root and child, or to another parent, needs a rebuild; otherwise only the text is
    // refreshed.
    const bool root = parent.isEmpty() || parent == QLatin1String("0") || !ItemOfKey(m_table->ValueAt(row, p));
    if ((root && item->parent()) || (!root && parent != shownParent)) return Rebuild();
    item->setText(0, m_table->ValueAt(row, t).toString());
}

void DeptTree::OnCurrentItemChanged()
{
    // Selections made by Rebuild are not passed on to the source.
    if (m_rebuilding) return;
    QTreeWidgetItem *item = currentItem();
    if (item && m_table) {
        const Value key = KeyOf(item);
        try {
            if (m_data) {
                // Over a data set, Locate is called only when the data set is empty or its current
                // row has another key. Reselecting the node of the current row therefore leaves
                // the row alone.
                if (m_data->IsOpen() && (m_data->IsEmpty() || m_data->Field(m_keyField).toString() != key.toString()))
                    m_data->Locate({{m_keyField, key}});
            } else if (m_table->IsOpen()) {
                m_table->Locate({{m_keyField, key}});
            }
        } catch (const std::exception &) {
            // a pending edit of the data set was refused: the window deals with it when it posts
        }
    }
    // Emitted even when locating the row threw.
    emit currentNodeChanged();
}

Value DeptTree::KeyOf(const QTreeWidgetItem *item)
{
    if (!item) return {};
    const QVariant v = item->data(0, KeyRole);
    if (!v.isValid()) return {};
    // Mirrors KeyVariant: a qlonglong comes back as an integer Value, anything else as text.
    if (v.typeId() == QMetaType::LongLong) return Value(int64_t(v.toLongLong()));
    return Value(v.toString());
}

Value DeptTree::CurrentKey() const
{
    return KeyOf(currentItem());
}

QString DeptTree::CurrentText() const
{
    return currentItem() ? currentItem()->text(0) : QString();
}

QTreeWidgetItem *DeptTree::ItemOfKey(const Value &key) const
{
    if (key.isNull()) return nullptr;
    // Keys are compared as text, so integer 5 and text "5" find the same node. The walk covers
    // every item, and the first match wins.
    const QString k = key.toString();
    for (QTreeWidgetItemIterator it(const_cast<DeptTree *>(this)); *it; ++it)
        if ((*it)->data(0, KeyRole).toString() == k) return *it;
    return nullptr;
}

bool DeptTree::SelectKey(const Value &key)
{
    QTreeWidgetItem *item = ItemOfKey(key);
    if (!item) return false;
    // Every ancestor is expanded so the node is visible before it becomes current.
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent()) p->setExpanded(true);
    setCurrentItem(item);
    scrollToItem(item);
    return true;
}

bool DeptTree::CurrentIsRoot() const
{
    return currentItem() && currentItem()->data(0, RootRole).toBool();
}

bool DeptTree::CurrentHasChildren() const
{
    return currentItem() && currentItem()->childCount() > 0;
}

bool DeptTree::KeyHasChildren(const Value &key) const
{
    QTreeWidgetItem *item = ItemOfKey(key);
    return item && item->childCount() > 0;
}

int DeptTree::Level(const QTreeWidgetItem *item) const
{
    int level = 0;
    // Counts ancestors: a root is level 0 and its child level 1.
    for (const QTreeWidgetItem *p = item ? item->parent() : nullptr; p; p = p->parent()) ++level;
    return level;
}

void DeptTree::ExpandAllNodes()
{
    expandAll();
    // Icons are refreshed for every item after the bulk expand.
    for (QTreeWidgetItemIterator it(this); *it; ++it) UpdateIcon(*it);
}

void DeptTree::CollapseAllNodes()
{
    collapseAll();
    for (QTreeWidgetItemIterator it(this); *it; ++it) UpdateIcon(*it);
    // the selection climbs to the root of its branch, which stays visible
    QTreeWidgetItem *item = currentItem();
    while (item && item->parent()) item = item->parent();
    // Making the root current goes through OnCurrentItemChanged, so over a data set the root's row
    // is located as well.
    if (item && item != currentItem()) setCurrentItem(item);
}

std::vector<DeptTree::Line> DeptTree::Lines() const
{
    std::vector<Line> out;
    // The iterator walks depth-first, parents before their children, which matches the order the
    // tree displays.
    for (QTreeWidgetItemIterator it(const_cast<DeptTree *>(this)); *it; ++it)
        out.push_back({Level(*it), (*it)->childCount() > 0, (*it)->text(0), KeyOf(*it)});
    return out;
}

Value DeptTree::NeighbourKey() const
{
    QTreeWidgetItem *current = currentItem();
    if (!current) return {};
    QTreeWidgetItem *previous = nullptr;
    // previous tracks the item visited just before the current one.
    for (QTreeWidgetItemIterator it(const_cast<DeptTree *>(this)); *it; ++it) {
        if (*it != current) {
            previous = *it;
            continue;
        }
        // the next node outside the current one's own branch
        QTreeWidgetItemIterator next(it);
        ++next;
        // Descendants of the current node are skipped, since their ancestor chain passes through
        // it. For A with child A1 and then B: with A current, A1 is skipped and B's key is
        // returned.
        while (*next) {
            bool inside = false;
            for (QTreeWidgetItem *p = (*next)->parent(); p; p = p->parent())
                if (p == current) inside = true;
            if (!inside) return KeyOf(*next);
            ++next;
        }
        // Nothing follows outside the branch, so the item before the current one is used; the
        // result is NULL when the current item comes first.
        return KeyOf(previous);
    }
    return {};
}

void DeptTree::keyPressEvent(QKeyEvent *event)
{
    // Enter or Return without modifiers activates the node. Other keys keep the tree's default
    // navigation.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        emit nodeActivated();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
