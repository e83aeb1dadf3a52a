/*
 * Fits windows to what they show and keeps cut texts readable. MissingContentWidth measures how
 * far tool bars, grids, read-only lines and lists fall short, and FitWindowToContent widens the
 * window by that in a few rounds, each followed by a layout pass. KeepTextsWhole sets up one
 * WholeTextKeeper per window. The keeper filters the events of every plain line edit and of every
 * list, scrolls a line not being typed into back to its start, paints fixed lists with their text
 * elided, and swaps the tooltip between the whole text and the field's own. The two dynamic
 * properties let a field keep its own tooltip while the keeper changes it.
 */
#include "ui/ContentFit.h"
#include "ui/DataGrid.h"
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolBar>
#include <algorithm>

namespace {

// Holds the tooltip the field had or was given apart from the keeper; its presence also marks a
// field as already watched.
const char *const OwnTipProperty = "wholeText.ownTip";
// The tooltip the keeper itself last put on the field, compared later to notice a tooltip set by
// someone else.
const char *const ShownTipProperty = "wholeText.shownTip";

// Line edits inside spin boxes, date fields and typed-into lists belong to those widgets.
bool IsPlainLine(const QLineEdit *edit)
{
    // Only the direct parent is checked: a line edit whose parent is a spin box, date field or
    // list is that widget's part and is left alone.
    const QObject *p = edit->parent();
    return !qobject_cast<const QAbstractSpinBox *>(p) && !qobject_cast<const QComboBox *>(p);
}

int LineTextRoom(const QLineEdit &edit)
{
    // Room for text is the width less the frame and the fixed inner margin on both sides, less the
    // text margins; for example width 200, frame 1 and no margins leave 200 − 6 = 194.
    const QMargins m = edit.textMargins();
    const int frame = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit) : 0;
    return edit.width() - 2 * (frame + 2) - m.left() - m.right();  // 2: the line edit's own inner margin
}

QStyleOptionComboBox ComboOption(const QComboBox &combo)
{
    // Built as the list paints its label, so the measured text matches the painted one: the
    // current item's text and icon, or the placeholder in placeholder colour when nothing is
    // chosen.
    QStyleOptionComboBox opt;
    opt.initFrom(&combo);
    opt.editable = false;
    opt.frame = combo.hasFrame();
    opt.subControls = QStyle::SC_All;
    if (combo.currentIndex() >= 0) {
        opt.currentText = combo.currentText();
        opt.currentIcon = combo.itemIcon(combo.currentIndex());
    } else if (!combo.placeholderText().isEmpty()) {
        opt.currentText = combo.placeholderText();
        opt.palette.setBrush(QPalette::ButtonText, opt.palette.placeholderText());
    }
    opt.iconSize = combo.iconSize();
    return opt;
}

int ComboTextRoom(const QComboBox &combo, const QStyleOptionComboBox &opt)
{
    const QRect field = combo.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &combo);
    // A shown icon takes its width plus 4 pixels of gap; 4 more are kept at the end.
    const int icon = opt.currentIcon.isNull() ? 0 : opt.iconSize.width() + 4;
    return field.width() - icon - 4;
}

void SetWholeTip(QWidget *w, bool cut, const QString &text)
{
    // a tooltip the window set meanwhile becomes the field's own
    const QString shown = w->property(ShownTipProperty).toString();
    // If the tooltip differs from what the keeper last set, the window changed it in between, so
    // that becomes the field's own.
    if (w->toolTip() != shown) w->setProperty(OwnTipProperty, w->toolTip());
    // While cut the field shows the whole text; otherwise it gets back its own tooltip.
    const QString tip = cut ? text : w->property(OwnTipProperty).toString();
    w->setProperty(ShownTipProperty, tip);
    // The tooltip is set only when it changes.
    if (w->toolTip() != tip) w->setToolTip(tip);
}

// Watches the fields of one window.
class WholeTextKeeper : public QObject {
public:
    // Parented to the window, so it lives and dies with it; the object name is how KeepTextsWhole
    // finds it again.
    explicit WholeTextKeeper(QWidget *window) : QObject(window) { setObjectName(QStringLiteral("WholeTextKeeper")); }

    void Watch(QLineEdit *edit)
    {
        // A field already watched is skipped, so calling again for a window does not connect a
        // field twice.
        if (!Begin(edit)) return;
        // The guarded pointer keeps a signal delivered after the field's deletion from touching
        // it.
        connect(edit, &QLineEdit::textChanged, this, [this, e = QPointer<QLineEdit>(edit)] {
            if (e) Update(e);
        });
        // The first check runs at once, so a field already filled is handled before any event
        // comes.
        Update(edit);
    }

    void Watch(QComboBox *combo)
    {
        if (!Begin(combo)) return;
        connect(combo, &QComboBox::currentIndexChanged, this, [this, c = QPointer<QComboBox>(combo)] {
            if (c) Update(c);
        });
        Update(combo);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Size, visibility and font all change what fits, and leaving the field is when a line
        // scrolls back to its start.
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::FocusOut:
        case QEvent::FontChange:
            if (auto *e = qobject_cast<QLineEdit *>(watched)) Update(e, event->type() == QEvent::FocusOut && LeftForGood(event));
            else if (auto *c = qobject_cast<QComboBox *>(watched)) Update(c);
            break;
        case QEvent::Paint:
            // An editable list paints itself; a fixed one is painted here, and returning true
            // stops its own painting from drawing over the elided text.
            if (auto *c = qobject_cast<QComboBox *>(watched); c && !c->isEditable()) {
                PaintElided(*c);
                return true;
            }
            break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The focus moved on, not to a menu of the field or another program's window.
    static bool LeftForGood(QEvent *event)
    {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // A focus lost to a popup or to another window counts as staying, so the cursor does not
        // jump while the user is still in the field.
        return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
    }

    bool Begin(QWidget *w)
    {
        // The current tooltip is taken as the field's own, and also as the one last shown, so the
        // first SetWholeTip does not see a change made by the window.
        if (w->property(OwnTipProperty).isValid()) return false;
        w->setProperty(OwnTipProperty, w->toolTip());
        w->setProperty(ShownTipProperty, w->toolTip());
        w->installEventFilter(this);
        return true;
    }

    static void Update(QLineEdit *edit, bool left = false)
    {
        // a field not being typed into shows the beginning of its text: one the window filled, or
        // one the user has just left (never while typed into, focused or not)
        const bool typing = edit->isModified() && !left;
        // Only a field out of focus or just left, and not holding unfinished typing, is scrolled
        // back to its start.
        if ((left || !edit->hasFocus()) && !typing && edit->cursorPosition() != 0) edit->setCursorPosition(0);
        // A password or other hidden echo measures as empty, so it is never called cut and its
        // text never reaches a tooltip.
        const QString text = edit->echoMode() == QLineEdit::Normal ? edit->text() : QString();
        SetWholeTip(edit, edit->fontMetrics().horizontalAdvance(text) > LineTextRoom(*edit), text);
    }

    static void Update(QComboBox *combo)
    {
        // Editable lists are left to themselves; the keeper only measures, paints and tips fixed
        // ones.
        if (combo->isEditable()) return;
        const QStyleOptionComboBox opt = ComboOption(*combo);
        // Measured on the text the list actually paints, the placeholder included, while the
        // tooltip carries the current item's text.
        SetWholeTip(combo, combo->fontMetrics().horizontalAdvance(opt.currentText) > ComboTextRoom(*combo, opt),
                    combo->currentText());
    }

    static void PaintElided(QComboBox &combo)
    {
        // as the list paints itself, with its text elided at the end rather than cut
        QStylePainter p(&combo);
        p.setPen(combo.palette().color(QPalette::Text));
        QStyleOptionComboBox opt = ComboOption(combo);
        // The frame and arrow come from the style as usual; only the label text is replaced by its
        // elided form.
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        opt.currentText = combo.fontMetrics().elidedText(opt.currentText, Qt::ElideRight, ComboTextRoom(combo, opt));
        p.drawControl(QStyle::CE_ComboBoxLabel, opt);
    }
};

}  // namespace

int GridContentWidth(const DataGrid &grid)
{
    const QHeaderView *rows = grid.verticalHeader();
    // The row header counts when the grid is shown, or would be once its window is shown, as
    // during fitting before the first show.
    const int indicator = rows->isVisible() || rows->isVisibleTo(&grid) ? rows->width() : 0;
    // Header length is the sum of visible column widths; the scroll bar's width is counted even
    // when it is hidden, plus 2 pixels of slack.
    return grid.horizontalHeader()->length() + indicator + 2 * grid.frameWidth() +
           grid.verticalScrollBar()->sizeHint().width() + 2;
}

int MissingContentWidth(const QWidget &window)
{
    int missing = 0;
    // Visibility relative to the window, so the measure also works before the window is shown.
    auto shown = [&window](const QWidget *w) { return w->isVisibleTo(&window); };
    // what a widget lacks, as far as a wider window can give it (a fixed width stays)
    auto lacks = [&missing](const QWidget *w, int more) {
        // A widget can take no more than its maximum width allows; for example 80 pixels lacking
        // with only 30 left below its maximum adds 30. Since missing starts at 0, the result is
        // never negative.
        missing = std::max(missing, std::min(more, w->maximumWidth() - w->width()));
    };
    for (const QToolBar *bar : window.findChildren<QToolBar *>())
        if (shown(bar)) lacks(bar, bar->sizeHint().width() - bar->width());
    for (const DataGrid *grid : window.findChildren<DataGrid *>())
        if (shown(grid)) lacks(grid, GridContentWidth(*grid) - grid->width());
    // Only read-only plain lines count: an editable line can be scrolled, and a line inside
    // another widget is sized by that widget.
    for (const QLineEdit *edit : window.findChildren<QLineEdit *>())
        if (shown(edit) && edit->isReadOnly() && IsPlainLine(edit))
            lacks(edit, edit->fontMetrics().horizontalAdvance(edit->text()) - LineTextRoom(*edit));
    for (const QComboBox *combo : window.findChildren<QComboBox *>()) {
        if (!shown(combo) || combo->isEditable()) continue;
        const QStyleOptionComboBox opt = ComboOption(*combo);
        lacks(combo, combo->fontMetrics().horizontalAdvance(opt.currentText) - ComboTextRoom(*combo, opt));
    }
    return missing;
}

void FitWindowToContent(QWidget &window)
{
    // Without a screen there is no available geometry to fit within, so nothing is done.
    const QScreen *screen = window.screen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    // The decoration width, so the limit and the move below work with the outer size the screen
    // sees.
    const int frame = std::max(0, window.frameGeometry().width() - window.width());
    // The window may grow to the screen's free width less its frame, and never past its own
    // maximum.
    const int widest = std::min(room.width() - frame, window.maximumWidth());
    // a wider window can leave a field wider and so another one cut less: a few rounds
    for (int round = 0; round < 3; ++round) {
        const int missing = MissingContentWidth(window);
        // The window only grows; the loop stops when nothing lacks room or the window is already
        // as wide as it may get.
        const int width = std::min(window.width() + std::max(missing, 0), widest);
        if (missing <= 0 || width <= window.width()) break;
        window.resize(width, window.height());
        // The layout is redone at once so the next round measures the children at their new
        // widths.
        if (QLayout *l = window.layout()) {
            l->invalidate();
            l->activate();
        }
    }
    // a window widened past the screen's right edge comes back onto it
    const int right = window.x() + window.width() + frame;
    // For example available 0..1919, x 1500, width 600, no frame: the right edge 2100 passes 1920,
    // so the window moves to x 1320, and never left of the available area.
    if (right > room.right() + 1) window.move(std::max(room.left(), room.right() + 1 - window.width() - frame), window.y());
}

void KeepTextsWhole(QWidget &window)
{
    // found by name: the keeper has no meta-object of its own
    QObject *found = window.findChild<QObject *>(QStringLiteral("WholeTextKeeper"), Qt::FindDirectChildrenOnly);
    // The static cast relies on the name; a keeper made here is kept for later calls.
    auto *keeper = found ? static_cast<WholeTextKeeper *>(found) : new WholeTextKeeper(&window);
    // Plain lines only; every list is handed over, and Update and paint skip the editable ones.
    for (QLineEdit *edit : window.findChildren<QLineEdit *>())
        if (IsPlainLine(edit)) keeper->Watch(edit);
    for (QComboBox *combo : window.findChildren<QComboBox *>()) keeper->Watch(combo);
}
