#pragma once
// The department tree: the rows of a data set (or table) with a key and a parent key shown as
// a tree, each row under the row whose key its parent field holds; rows whose parent is 0,
// empty or not among the rows are the roots (the organisation). Read-only. The organisation
// is drawn in bold and teal; images tell the organisation, folders with departments under
// them and single departments apart. Over a data set, choosing a node makes its row current.
#include "db/DataSet.h"
#include <QTreeWidget>
#include <vector>

class DeptTree : public QTreeWidget {
    Q_OBJECT

public:
    explicit DeptTree(QWidget *parent = nullptr);
    ~DeptTree() override;

    void SetSource(DataSet &data, const QString &keyField, const QString &parentField, const QString &textField);
    void SetSource(MemTable &table, const QString &keyField, const QString &parentField, const QString &textField);
    // Builds the tree again from the source, keeping the selected key (nothing in the source moves).
    void Rebuild();

    Value CurrentKey() const;  // NULL when nothing is selected
    QString CurrentText() const;
    // Selects the node of the key (expanding its branch); false when there is none.
    bool SelectKey(const Value &key);
    bool CurrentIsRoot() const;
    bool CurrentHasChildren() const;
    bool KeyHasChildren(const Value &key) const;
    int Level(const QTreeWidgetItem *item) const;
    QTreeWidgetItem *ItemOfKey(const Value &key) const;
    static Value KeyOf(const QTreeWidgetItem *item);

    void ExpandAllNodes();
    void CollapseAllNodes();

    // Every node in display order: its level (0 for a root), whether rows hang under it, its
    // text and key.
    struct Line {
        int level;
        bool hasChildren;
        QString text;
        Value key;
    };
    std::vector<Line> Lines() const;
    // The node after the current one in tree order, or the one before it when it is the last;
    // NULL when it is alone.
    Value NeighbourKey() const;

    static QColor RootColor() { return QColor(0, 128, 128); }  // teal

signals:
    void currentNodeChanged();  // the user or code selected another node
    void nodeActivated();       // double click or Enter on a node

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Attach(MemTable &table, DataSet *data, const QString &keyField, const QString &parentField, const QString &textField);
    void Detach();
    void UpdateIcon(QTreeWidgetItem *item);
    void OnCurrentItemChanged();
    void OnRowChanged(int row);

    DataSet *m_data = nullptr;
    MemTable *m_table = nullptr;
    int m_listener = 0;
    QString m_keyField, m_parentField, m_textField;
    bool m_rebuilding = false;
};
