#pragma once
// "Справочник общего назначения": the organisation's settings row in CORPORATE (the rural
// increase, the minimum wage and the header of the staff schedule). The row comes with the
// database; the window only edits it, never inserts or deletes one.
#include "session/CorporateSettings.h"
#include "ui/WindowFrame.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class FormCorporate : public WindowFrame {
    Q_OBJECT

public:
    explicit FormCorporate(DMVirmena &dm, QWidget *parent = nullptr);
    ~FormCorporate() override;

    // "Сохранить": the changes posted (and committed), the tariff settings reloaded, closed.
    // False when a refused entry or a database error keeps the window open.
    bool NSaveClick();
    // "Отменить": the changes dropped, closed.
    void NCancelClick();

    const CorporateSettings &Record() const { return m_record; }

    QPlainTextEdit *E_ShapkaStaff;
    QLineEdit *E_PercentCountry;
    QLineEdit *E_Mrot;
    QLabel *L_NoRow;
    QPushButton *NSave;
    QPushButton *NCancel;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Takes the entry of one field into the row; shows the refusal and keeps the focus there.
    bool TakeField(QWidget *field);
    bool TakeAllFields();

    DMVirmena &m_dm;
    CorporateSettings m_record;
    bool m_closing = false;
};

// Registers "Общие настройки" in the main menu's command table.
void RegisterFormCorporate();
