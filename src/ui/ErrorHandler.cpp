/*
 * Turns exceptions into error boxes, both for actions run through RunAction and for anything
 * escaping an event handler in notify, which also hands polished widgets the tooltip duration.
 */
#include "ui/ErrorHandler.h"
#include "db/DbError.h"
#include "db/RefusedDelete.h"
#include "db/UserError.h"
#include "ui/MessageBoxes.h"
#include "ui/MessageKinds.h"
#include <QEvent>
#include <QWidget>

QString ErrorText(const std::exception &e)
{
    if (auto *db = dynamic_cast<const DbError *>(&e)) return db->text();
    if (auto *user = dynamic_cast<const UserError *>(&e)) return user->text();
    return QString::fromUtf8(e.what());
}

void ShowErrorBox(QWidget *parent, const std::exception &e)
{
    if (auto *db = dynamic_cast<const DbError *>(&e)) {
        // An empty text means the database error is not a recognised refused delete; otherwise
        // that short text is shown, with the server's text as details.
        const QString refused = RefusedDeleteText(*db);
        if (!refused.isEmpty()) {
            ShowMessageWithDetails(parent, refused, db->text(), true);
            return;
        }
    }
    ShowErrorMessage(parent, ErrorText(e));
}

bool RunAction(QWidget *parent, const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const std::exception &e) {
        ShowErrorBox(parent, e);
    }
    return false;
}

VirmenaApplication::VirmenaApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool VirmenaApplication::notify(QObject *receiver, QEvent *event)
{
    // Widgets get their tooltip life once, when they are first polished.
    if (m_toolTipDelay > 0 && event->type() == QEvent::Polish && receiver->isWidgetType()) {
        auto *w = static_cast<QWidget *>(receiver);
        // Only widgets still at the negative default duration get it, so a duration a widget set
        // itself stays.
        if (w->toolTipDuration() < 0) w->setToolTipDuration(m_toolTipDelay);
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        // The box belongs to the receiver's window, or has no parent for a receiver that is not a
        // widget; false is returned afterwards.
        ShowErrorBox(receiver->isWidgetType() ? static_cast<QWidget *>(receiver)->window() : nullptr, e);
    }
    return false;
}
