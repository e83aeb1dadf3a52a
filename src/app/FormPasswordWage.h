/*
 * Declares the password-change dialog, which saves through a reference to the session data module;
 * its field and both buttons are public members.
 */
#pragma once
// "Смена пароля": a new entry password for the session's organisation.
#include "ui/WindowFrame.h"
#include <QDialog>

class QLineEdit;
class QPushButton;
class DMVirmena;

class FormPasswordWage : public DialogFrame {
    Q_OBJECT

public:
    explicit FormPasswordWage(DMVirmena &dm, QWidget *parent = nullptr);

    void NSaveClick();

    QLineEdit *E_Password;
    QPushButton *NSave;
    QPushButton *NCancel;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DMVirmena &m_dm;
};
