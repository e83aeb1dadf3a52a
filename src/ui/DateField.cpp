/*
 * Implements the date field as a line edit that accepts only digits and separators, plus a
 * drop-down button for a calendar. Refusal reads the typed text with ReadTypedDate and checks it
 * against the range. Commit runs when editing finishes and before the calendar opens: it either
 * rewrites the text in dd.MM.yyyy and takes the date, or shows the refusal and keeps the focus.
 * Take is the one place m_date changes, and it emits dateChanged only when the date really
 * differs. The calendar popup is built on first use and then reused.
 */
#include "ui/DateField.h"
#include "db/DateText.h"
#include "ui/MessageBoxes.h"
#include <QCalendarWidget>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The one format a taken date is shown in: Shown, the range messages and Commit's rewritten text
// all use it. A date typed with a one-digit day or month comes back with two digits each.
const QString Format = QStringLiteral("dd.MM.yyyy");
}

DateField::DateField(const QString &caption, QWidget *parent) : QWidget(parent), m_caption(caption)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(1);
    m_line = new QLineEdit(this);
    m_line->setObjectName(QStringLiteral("Line"));
    // digits and the separators people type; a mask would fight a date typed over a selection
    m_line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,/ -]{0,12}")), m_line));
    m_line->setMaxLength(12);
    // The width is measured in the line's own font from an eleven-character sample, so it follows
    // font changes. The maximum lets the line grow by 30 pixels more.
    const int width = m_line->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 12;
    m_line->setMinimumWidth(width);
    m_line->setMaximumWidth(width + 30);
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("Calendar"));
    m_button->setText(QStringLiteral("▾"));
    m_button->setToolTip(QStringLiteral("Календарь"));
    // Because the button never takes the focus, a click does not pull the focus off the line;
    // ShowCalendar commits the text itself.
    m_button->setFocusPolicy(Qt::NoFocus);
    lay->addWidget(m_line);
    lay->addWidget(m_button);
    setFocusProxy(m_line);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_button, &QToolButton::clicked, this, &DateField::ShowCalendar);
    // Leaving the line or pressing Enter commits. The result is ignored here because Commit shows
    // any refusal itself.
    connect(m_line, &QLineEdit::editingFinished, this, [this] { Commit(); });
}

QString DateField::Shown(const QDate &date) const
{
    return date.isValid() ? date.toString(Format) : QString();
}

void DateField::setDate(const QDate &date)
{
    // A valid date outside the range is ignored: neither the text nor m_date changes. An invalid
    // date passes and empties the field.
    if (date.isValid() && (date < m_first || date > m_last)) return;
    m_line->setText(Shown(date));
    // Clearing the modified flag marks the text as set by code rather than typed.
    m_line->setModified(false);
    Take(date);
}

void DateField::setDateRange(const QDate &first, const QDate &last)
{
    m_first = first;
    m_last = last;
    if (m_calendar) m_calendar->setDateRange(first, last);
}

void DateField::Take(const QDate &date)
{
    // Equal dates are skipped, so a Commit that only reformats the same date emits nothing.
    if (date == m_date) return;
    m_date = date;
    emit dateChanged(date);
}

std::optional<QString> DateField::Refusal(const QString &text, QDate *date) const
{
    const QString typed = text.trimmed();
    // A prefix naming the field, empty without a caption. Each message below comes in a standalone
    // form and a prefixed form.
    const QString in = m_caption.isEmpty() ? QString() : QStringLiteral("В поле «%1» ").arg(m_caption);
    // Blank text means no date. It is refused only when the field is required; the out-parameter
    // is cleared even then.
    if (typed.isEmpty()) {
        if (date) *date = {};
        if (m_required) return QStringLiteral("Введите дату");
        return std::nullopt;
    }
    const QDate d = ReadTypedDate(typed);
    if (!d.isValid()) {
        // An unreadable text is split by LooksLikeDate. A date-shaped text naming a day that does
        // not exist gets its own message; anything else gets the format hint.
        if (LooksLikeDate(typed))
            return in.isEmpty() ? QStringLiteral("Введена дата, которой не существует: %1").arg(typed)
                                : in + QStringLiteral("введена дата, которой не существует: %1").arg(typed);
        return in.isEmpty() ? QStringLiteral("Нужно ввести дату в виде ДД.ММ.ГГГГ, а не \"%1\"").arg(typed)
                            : in + QStringLiteral("нужно ввести дату в виде ДД.ММ.ГГГГ, а не \"%1\"").arg(typed);
    }
    // The range check is inclusive at both ends and uses the current m_first and m_last.
    if (d < m_first || d > m_last) {
        const QString range = QStringLiteral("дата должна быть от %1 до %2").arg(m_first.toString(Format), m_last.toString(Format));
        return in.isEmpty() ? QStringLiteral("Дата %1: %2").arg(d.toString(Format), range)
                            : in + range + QStringLiteral(", а не %1").arg(d.toString(Format));
    }
    if (date) *date = d;
    return std::nullopt;
}

bool DateField::Commit()
{
    // what the field shows for its date is no edit, whatever its focus did
    if (m_line->text() == Shown(m_date)) return true;
    // Re-entry guard. While the message box is open, the line can lose focus and fire
    // editingFinished again. That nested call returns false without a second message.
    if (m_committing) return false;
    QDate d;
    if (const auto refused = Refusal(m_line->text(), &d)) {
        m_committing = true;
        ShowMessage(this, *refused);
        m_committing = false;
        // After a refusal the line gets the focus back with all its text selected, so the next
        // keystroke replaces it; m_date keeps its old value.
        m_line->setFocus();
        m_line->selectAll();
        return false;
    }
    m_line->setText(Shown(d));
    m_line->setModified(false);
    Take(d);
    return true;
}

QCalendarWidget *DateField::calendarWidget()
{
    if (m_calendar) return m_calendar;
    // Created on first request as a popup frame owned by the field. Later calls return the same
    // calendar.
    m_popup = new QFrame(this, Qt::Popup);
    static_cast<QFrame *>(m_popup)->setFrameShape(QFrame::Box);
    auto *lay = new QVBoxLayout(m_popup);
    lay->setContentsMargins(1, 1, 1, 1);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setWindowTitle(QStringLiteral("Выбор даты"));
    m_calendar->setGridVisible(true);
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    // Starts with the current range; setDateRange keeps the calendar in step after that.
    m_calendar->setDateRange(m_first, m_last);
    lay->addWidget(m_calendar);
    // A clicked day goes through setDate, so the range rule applies to it too. The popup closes
    // and the focus returns to the line.
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate &d) {
        m_popup->hide();
        setDate(d);
        m_line->setFocus();
    });
    return m_calendar;
}

void DateField::ShowCalendar()
{
    // a half-typed date is settled first, so the calendar opens on what the field holds
    if (!Commit()) return;
    QCalendarWidget *cal = calendarWidget();
    // With an empty field the calendar keeps whatever it selected last time.
    if (m_date.isValid()) cal->setSelectedDate(m_date);
    m_popup->adjustSize();
    // Placed just below the field's left edge, in screen coordinates.
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    cal->setFocus();
}
