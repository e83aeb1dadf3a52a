/*
 * A read-only line with a drop-down button that opens a DeptTree in a popup frame for choosing a
 * node. The chosen key is kept in m_key and its text shown in the line. SelectKey is the one place
 * both change, and keyChanged fires only when the key differs. The popup opens from the button,
 * from F4 or Alt+Down, or from a mouse press in the line. It closes when a node is clicked or
 * activated.
 */
#include "ui/DeptTreeCombo.h"
#include "ui/DeptTree.h"
#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>

DeptTreeCombo::DeptTreeCombo(QWidget *parent) : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    // The line cannot be typed into. Its key and mouse presses pass through eventFilter, which
    // opens the popup.
    m_edit->setReadOnly(true);
    m_edit->setObjectName(QStringLiteral("DeptTreeComboText"));
    m_edit->installEventFilter(this);
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("DeptTreeComboButton"));
    m_button->setArrowType(Qt::DownArrow);
    // The button takes no focus, so the line keeps it.
    m_button->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);

    // The popup frame is created once, owned by the combo, and stays hidden until ShowPopup.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto *popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(1, 1, 1, 1);
    m_tree = new DeptTree(m_popup);
    m_tree->setObjectName(QStringLiteral("DeptTreeComboTree"));
    popupLayout->addWidget(m_tree);

    // The button toggles the popup open or closed.
    connect(m_button, &QToolButton::clicked, this, [this] { PopupVisible() ? HidePopup() : ShowPopup(); });
    // A single click chooses a node, as do a double click and Enter through nodeActivated.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this] { ChooseCurrentNode(); });
    connect(m_tree, &DeptTree::nodeActivated, this, [this] { ChooseCurrentNode(); });
}

DeptTreeCombo::~DeptTreeCombo() = default;

void DeptTreeCombo::SetSource(MemTable &table, const QString &keyField, const QString &parentField,
                              const QString &textField)
{
    m_tree->SetSource(table, keyField, parentField, textField);
    // Each root is expanded, and when the tree has roots the first one is chosen. The call above
    // has already rebuilt the tree from the new table.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) m_tree->topLevelItem(i)->setExpanded(true);
    if (m_tree->topLevelItemCount() > 0) SelectKey(DeptTree::KeyOf(m_tree->topLevelItem(0)));
}

QString DeptTreeCombo::CurrentText() const
{
    return m_edit->text();
}

bool DeptTreeCombo::SelectKey(const Value &key)
{
    // A key that is not in the tree changes nothing and returns false.
    if (!m_tree->SelectKey(key)) return false;
    // The key and the line are refreshed even when the key is unchanged; only the signal depends
    // on a change.
    const bool changed = !(m_key == key);
    m_key = key;
    m_edit->setText(m_tree->CurrentText());
    // The cursor goes to the start, so a long name shows its beginning.
    m_edit->setCursorPosition(0);
    if (changed) emit keyChanged();
    return true;
}

void DeptTreeCombo::ShowPopup()
{
    // The tree's selection returns to the chosen key, in case a popup closed without a choice left
    // it elsewhere.
    if (!m_key.isNull()) m_tree->SelectKey(m_key);
    const QPoint below = mapToGlobal(QPoint(0, height()));
    // At least 360 wide and up to 320 tall, clipped to the screen. The height shrinks to the room
    // below the field but not under 120: with 200 pixels left below, h becomes 200.
    int w = std::max(width(), 360);
    int h = 320;
    if (QScreen *screen = this->screen()) {
        const QRect r = screen->availableGeometry();
        w = std::min(w, r.width());
        h = std::min(h, std::max(120, r.bottom() - below.y()));
    }
    m_popup->setGeometry(below.x(), below.y(), w, h);
    m_popup->show();
    m_tree->setFocus();
}

void DeptTreeCombo::HidePopup()
{
    m_popup->hide();
}

bool DeptTreeCombo::PopupVisible() const
{
    return m_popup->isVisible();
}

void DeptTreeCombo::ChooseCurrentNode()
{
    // The key is read before the popup hides. An empty selection leaves the choice unchanged.
    const Value key = m_tree->CurrentKey();
    HidePopup();
    if (!key.isNull()) SelectKey(key);
    m_edit->setFocus();
}

void DeptTreeCombo::keyPressEvent(QKeyEvent *event)
{
    // F4 or Alt+Down opens the popup when the combo itself gets the key; eventFilter does the same
    // for the line.
    if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        ShowPopup();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DeptTreeCombo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_F4 || (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier))) {
            ShowPopup();
            return true;
        }
    }
    // Any mouse press in the line opens the popup and is consumed, so the line does not handle it.
    if (watched == m_edit && event->type() == QEvent::MouseButtonPress) {
        ShowPopup();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
