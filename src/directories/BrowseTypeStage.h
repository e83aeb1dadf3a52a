#pragma once
// Seniority types and their seniority groups.
//  - BrowseTypeStage ("Справочник стажевых групп"): the organisation's types above, the groups
//    of the current type below; groups are saved here without any check of their spans.
//  - BrowseStage ("Стажевые группы"): the groups of one type chosen in a drop-down, with the
//    span checks and the overlap rule, and a print of every group.
#include "ui/WindowFrame.h"
#include "db/DataSet.h"
#include <memory>

class DataGrid;
class QComboBox;

// The groups' statements, shared by both windows.
void SetUpStageData(DataSet &data);

class BrowseTypeStage : public WindowFrame {
    Q_OBJECT

public:
    explicit BrowseTypeStage(DMVirmena &dm);
    ~BrowseTypeStage() override;

    DataSet &DSetTypeStage() { return *m_types; }
    DataSet &DSetStage() { return *m_stages; }
    DataGrid *DBGTypeStage() const { return m_typeGrid; }
    DataGrid *DBGStage() const { return m_stageGrid; }

    void NInsertTypeClick();
    void NModifiTypeClick();
    void NDeleteTypeClick();
    void NInsertStageClick();
    void NModifiStageClick();
    void NDeleteStageClick();

protected:
    void OnFirstShow() override;
    bool CanClose() override;
    void OnClosing() override;

private:
    std::unique_ptr<DataSet> m_types, m_stages;
    DataGrid *m_typeGrid = nullptr;
    DataGrid *m_stageGrid = nullptr;
};

class BrowseStage : public WindowFrame {
    Q_OBJECT

public:
    explicit BrowseStage(DMVirmena &dm);
    ~BrowseStage() override;

    DataSet &DSetStage() { return *m_stages; }
    DataGrid *DBGStage() const { return m_grid; }
    QComboBox *CB_TypeStage() const { return m_typeBox; }
    Value ChosenType() const { return m_type; }
    // Shows the groups of another type (a pending change is posted first); false when refused.
    bool ChooseType(int index);

    void NInsertClick();
    void NModifiClick();
    void NDeleteClick();
    void NPrintClick();

protected:
    void OnFirstShow() override;
    bool CanClose() override;
    void OnClosing() override;

private:
    std::unique_ptr<DataSet> m_types, m_stages;
    Value m_type;
    QComboBox *m_typeBox = nullptr;
    DataGrid *m_grid = nullptr;
    int m_typeIndex = -1;
};

// The delete question of a seniority group: its first and last year.
QString StageDeleteQuestion(const QString &from, const QString &to);
