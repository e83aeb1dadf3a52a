#pragma once
// "О программе": title, version, the maker's lines and two links (mail, web page).
#include "ui/WindowFrame.h"
#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;

class AboutProgram : public DialogFrame {
    Q_OBJECT

public:
    explicit AboutProgram(QWidget *parent = nullptr);

    // mailto: with the maker's support address; the maker's web page.
    static QUrl MailUrl();
    static QUrl WebUrl();

    void L_EmailClick();
    void L_SaitClick();

    QLabel *LVerPrg;
    QLabel *LLegCop;
    QLabel *LCopyright;
    QLabel *LPhone;
    QLabel *L_Email;
    QLabel *L_Sait;
    QPushButton *NOk;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
