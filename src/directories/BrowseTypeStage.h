#pragma once
// Seniority types and their seniority groups.
//  - BrowseTypeStage ("Справочник стажевых групп"): the organisation's types above, the groups
//    of the current type below; groups are saved here without any check of their spans.
//  - BrowseStage ("Стажевые группы"): the groups of one type chosen in a drop-down, with the
//    span checks and the overlap rule, and a print of every group.
#include "ui/WindowFrame.h"
#include "directories/SeniorityTypeData.h"
#include <memory>

class DataGrid;
class QComboBox;

class BrowseTypeStage : public WindowFrame {
    Q_OBJECT

public:
    explicit BrowseTypeStage(DMVirmena &dm);
    ~BrowseTypeStage() override;

    DataSet &DSetTypeStage() { return m_data->DSetTypeStage; }
    DataSet &DSetStage() { return m_data->DSetStage; }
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
    std::unique_ptr<SeniorityTypeData> m_data;
    DataGrid *m_typeGrid = nullptr;
    DataGrid *m_stageGrid = nullptr;
};

class BrowseStage : public WindowFrame {
    Q_OBJECT

public:
    explicit BrowseStage(DMVirmena &dm);
    ~BrowseStage() override;

    DataSet &DSetStage() { return m_data->DSetStage; }
    DataGrid *DBGStage() const { return m_grid; }
    QComboBox *CB_TypeStage() const { return m_typeBox; }
    Value ChosenType() const { return m_data->Type(); }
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
    std::unique_ptr<SeniorityGroupData> m_data;
    QComboBox *m_typeBox = nullptr;
    DataGrid *m_grid = nullptr;
    int m_typeIndex = -1;
};

// The delete question of a seniority group: its first and last year.
QString StageDeleteQuestion(const QString &from, const QString &to);
