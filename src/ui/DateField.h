#pragma once
// The date field of every window: a line that takes a date typed as ДД.ММ.ГГГГ or as eight
// digits (also Д.М.ГГГГ and a two-digit year), over a selection like any text, and a calendar
// button. What was typed is taken when the user leaves the field or presses Enter, and before a
// window acts on the date (Commit). A day that does not exist, a text that is no date or a date
// out of range is refused with a message; the field keeps the focus and the date stays as it
// was. Only typing or the calendar changes the date: nothing fixes it up on the way.
#include <QDate>
#include <QWidget>
#include <optional>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

class DateField : public QWidget {
    Q_OBJECT

public:
    // `caption` names the field in messages ("Дата").
    explicit DateField(const QString &caption, QWidget *parent = nullptr);

    // The date taken; invalid when the field is empty.
    QDate date() const { return m_date; }
    // Shows the date (an invalid one empties the field); a date out of range is not taken.
    void setDate(const QDate &date);
    void setDateRange(const QDate &first, const QDate &last);
    QDate minimumDate() const { return m_first; }
    QDate maximumDate() const { return m_last; }
    // Whether an emptied field is refused ("Введите дату") rather than taken as no date.
    void SetRequired(bool required) { m_required = required; }

    // Takes over the typed text: true when it is a date (or unchanged); otherwise the message is
    // shown, the field gets the focus back and false returned.
    bool Commit();
    // What would be said of the text typed, or nothing when it would be taken; `date` gets the
    // date it would become.
    std::optional<QString> Refusal(const QString &text, QDate *date = nullptr) const;

    QLineEdit *Line() const { return m_line; }
    QToolButton *CalendarButton() const { return m_button; }
    // The calendar the button drops down (made once, kept for the field's life).
    QCalendarWidget *calendarWidget();

signals:
    void dateChanged(const QDate &date);

private:
    void ShowCalendar();
    void Take(const QDate &date);
    QString Shown(const QDate &date) const;

    QString m_caption;
    QLineEdit *m_line;
    QToolButton *m_button;
    QWidget *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
    QDate m_date;
    QDate m_first{1900, 1, 1};
    QDate m_last{2100, 12, 31};
    bool m_required = false;
    bool m_committing = false;
};
