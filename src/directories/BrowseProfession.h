#pragma once
// "Справочник профессий": the professions (posts) of the working organisation with their
// qualification group and tarification list. Rows are added and changed in ModifiProfession;
// in choose mode (ChooseProfession) the window hands a profession back.
#include "ui/WindowFrame.h"
#include "directories/ProfessionData.h"
#include <QPointer>
#include <memory>

class DataGrid;
class ModifiProfession;
class QComboBox;
class QLineEdit;
class QPushButton;

class BrowseProfession : public WindowFrame {
    Q_OBJECT

public:
    explicit BrowseProfession(DMVirmena &dm, OpenMode mode = OpenMode::Browse);
    ~BrowseProfession() override;

    DataSet &DSetProfession() { return m_data->DSetProfession; }
    DataGrid *DBGProfession() const { return m_grid; }
    ModifiProfession *Editor() const { return m_editor; }

    void NInsertClick();
    void NModifiClick();
    void NDeleteClick();
    void NSelectClick();
    void NPrintClick();
    void NPrintEmpClick();

    // The editor saved a profession: its looked-up texts are brought up to date.
    void EditorSaved();

protected:
    void OnFirstShow() override;
    bool CanClose() override;
    void OnClosing() override;

private:
    void OpenEditor(EditorMode mode);

    std::unique_ptr<ProfessionData> m_data;
    DataGrid *m_grid = nullptr;
    QPointer<ModifiProfession> m_editor;
};

// "Добавление профессии" / "Изменение профессии": the record editor over the list's current
// row (inserted or put into edit before it opens).
class ModifiProfession : public WindowFrame {
    Q_OBJECT

public:
    ModifiProfession(DMVirmena &dm, BrowseProfession &browse, DataSet &data, EditorMode mode);
    ~ModifiProfession() override;

    // "Сохранить": false when a check refused (message shown, focus moved) or the save failed.
    bool NSaveClick();
    void NCancelClick();
    bool Saved() const { return m_saved; }

    // Selects a group / seniority type by key (NULL: none).
    void SelectGroup(const Value &pkgId);
    void SelectOrdinary(const Value &tpsId);
    void SelectSpecial(const Value &tpsId);

    QLineEdit *E_DefFull = nullptr;
    QLineEdit *E_Def = nullptr;
    QLineEdit *E_Cod = nullptr;
    QLineEdit *E_DefM = nullptr;
    QLineEdit *E_DefW = nullptr;
    QComboBox *CB_PKG = nullptr;
    QLineEdit *E_Ratl = nullptr;
    QComboBox *CB_Stage = nullptr;
    QComboBox *CB_SpecStage = nullptr;
    QPushButton *NSave = nullptr;
    QPushButton *NCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Closed any way without a save: the pending insert or edit is dropped.
    void OnClosing() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Value FieldValue(const QString &column) const;
    void ShowList();

    BrowseProfession &m_browse;
    DataSet &m_data;
    std::unique_ptr<ProfessionEditorLists> m_lists;
    bool m_saved = false;
    bool m_finished = false;
};
