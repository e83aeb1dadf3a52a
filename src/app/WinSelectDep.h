#pragma once
// The organisation login: which organisation of the database to work in, and its entry
// password. Confirms or cancels; the main window takes the chosen row of DSetDep.
#include "ui/WindowFrame.h"
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class DMVirmena;

class WinSelectDep : public DialogFrame {
    Q_OBJECT

public:
    // DSetDep of the session must be open.
    explicit WinSelectDep(DMVirmena &dm, QWidget *parent = nullptr);

    // The login command (a click on "Вирмена" or Enter in the password field).
    void LoginClick();

    QComboBox *DB_Dep;
    QLineEdit *E_Password;
    QLabel *L_Virmena;
    QLabel *LVerPrg;
    QLabel *LCopyright;
    QLabel *LPhone;
    QPushButton *BtnOk;
    QPushButton *NCancel;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DMVirmena &m_dm;
};
