#pragma once
// "Фонд оплаты труда": the year of the payroll fund and the percentage the fund is increased
// by. Confirming stores both in FundYear and FundIncreasePercent of the session and keeps the
// percentage in the settings file for the next run. Created anew for every run.
#include "ui/WindowFrame.h"

class DMVirmena;
class QLineEdit;
class QPushButton;
class QSpinBox;

class FormFondPay : public DialogFrame {
    Q_OBJECT

public:
    explicit FormFondPay(DMVirmena &dm, QWidget *parent = nullptr);

    // The percentage typed: a decimal number with a point or a comma; false when it is not one.
    static bool ParsePercent(const QString &text, double *percent);
    // The year offered first: the current year plus one, within the bounds of the box.
    static int DefaultYear();

    void NOkClick();

    QSpinBox *E_Year;
    QLineEdit *E_Percent;
    QPushButton *NOk;
    QPushButton *NCancel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DMVirmena &m_dm;
};
