#pragma once
// "За период": the period of the list of those moving into the next seniority group. Two date
// fields "С :" and "По :" (today's date at first; dates from 01.01.1900 to 31.12.2100),
// "Выполнить" (Ctrl+Enter) and "Отменить" (Esc). An emptied field is refused with "Введите дату".
#include <QDate>
#include "ui/WindowFrame.h"
#include <optional>
#include <utility>

class DMVirmena;
class QDateEdit;
class QPushButton;

class FormPeriod : public DialogFrame {
    Q_OBJECT

public:
    explicit FormPeriod(DMVirmena &dm, QWidget *parent = nullptr);

    // "Выполнить": with both dates set, keeps them as the session's period and closes with OK.
    void NExecuteClick();
    // Empty when the field shows no date.
    static QDate FieldDate(const QDateEdit *field);
    static void ClearField(QDateEdit *field);

    // Shows the window modally; the period chosen, or nothing when it was cancelled.
    static std::optional<std::pair<QDate, QDate>> Ask(DMVirmena &dm, QWidget *parent);

    QDateEdit *E_DateBegin;
    QDateEdit *E_DateEnd;
    QPushButton *NExecute;
    QPushButton *NCancel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DMVirmena &m_dm;
};
