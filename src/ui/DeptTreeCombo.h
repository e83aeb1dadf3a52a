#pragma once
// A drop-down box whose list is the department tree: the box shows the chosen department, the
// button (or F4, Alt+Down) opens the tree under it, and a click or Enter on a node chooses it.
// The organisation (the root) is chosen at first.
#include "db/MemTable.h"
#include <QWidget>

class DeptTree;
class QFrame;
class QLineEdit;
class QToolButton;

class DeptTreeCombo : public QWidget {
    Q_OBJECT

public:
    explicit DeptTreeCombo(QWidget *parent = nullptr);
    ~DeptTreeCombo() override;

    void SetSource(MemTable &table, const QString &keyField, const QString &parentField, const QString &textField);
    Value CurrentKey() const { return m_key; }
    QString CurrentText() const;
    // Chooses the department of the key; false when the tree has none.
    bool SelectKey(const Value &key);

    void ShowPopup();
    void HidePopup();
    bool PopupVisible() const;
    DeptTree *Tree() const { return m_tree; }
    QLineEdit *Edit() const { return m_edit; }

signals:
    void keyChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ChooseCurrentNode();

    QLineEdit *m_edit = nullptr;
    QToolButton *m_button = nullptr;
    QFrame *m_popup = nullptr;
    DeptTree *m_tree = nullptr;
    Value m_key;
};
