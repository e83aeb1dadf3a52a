#pragma once
// "Справочник общего назначения": the organisation's settings row in CORPORATE (the rural
// increase, the minimum wage and the header of the staff schedule). The row comes with the
// database; the window only edits it, never inserts or deletes one.
#include "db/Money.h"
#include "db/Value.h"
#include <QString>
#include "ui/WindowFrame.h"
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Transaction;
class DMVirmena;

// The row and its field rules, without the window.
class CorporateSettings {
public:
    static constexpr int MaxHeaderLength = 10000;

    // A refused entry: the message and the column it belongs to.
    struct FieldError {
        QString message;
        QString column;
    };

    // Reads the organisation's row; false (and nothing to edit) when it has none.
    bool Load(Transaction &read, int organisationKey);
    bool Exists() const { return m_exists; }
    bool Modified() const { return m_modified; }

    // Entries as the user types them. A refused entry changes nothing.
    std::optional<FieldError> SetPercentText(const QString &text);
    std::optional<FieldError> SetMinimumWageText(const QString &text);  // rounded to two decimals
    std::optional<FieldError> SetHeaderText(const QString &text);

    // The values as the window shows them ("" for NULL).
    QString PercentText() const;
    QString MinimumWageText() const;
    QString HeaderText() const { return m_header.toString(); }
    Value Percent() const { return m_percent; }
    Value MinimumWage() const { return m_mrot; }

    // Writes the five columns of the organisation's row (the two flags as they were read) and
    // commits; nothing happens when nothing changed. On failure rolls back and throws, and
    // the entries stay for another try.
    void Post(Transaction &write);
    // Drops the changes: the values read come back.
    void Cancel();

private:
    bool m_exists = false;
    bool m_modified = false;
    int m_organisationKey = 0;
    Value m_countryVacancy, m_roundReduct;  // flags: carried, never shown
    Value m_percent, m_header, m_mrot;
    Value m_readPercent, m_readHeader, m_readMrot;
};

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
    void showEvent(QShowEvent *event) override;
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
