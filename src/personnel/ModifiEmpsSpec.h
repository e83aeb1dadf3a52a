#pragma once
// "Прерывание в стаже": the seniority breaks of one employee, opened from the employee editor.
// Every break is written and committed as soon as it is posted; "Выход" posts a pending edit,
// any other way of closing drops it.
#include "ui/WindowFrame.h"
#include "personnel/SeniorityBreaksData.h"
#include <memory>

class DataGrid;

class ModifiEmpsSpec : public WindowFrame {
    Q_OBJECT

public:
    ModifiEmpsSpec(DMVirmena &dm, int64_t empId);
    ~ModifiEmpsSpec() override;

    SeniorityBreaksData &Data() { return *m_data; }
    DataGrid *DBGEmpsSpec() const { return m_grid; }

    void NInsertClick();
    void NModifiClick();
    void NDeleteClick();
    void NExitClick();

protected:
    void OnFirstShow() override;
    bool CanClose() override;
    void OnClosing() override;

private:
    std::unique_ptr<SeniorityBreaksData> m_data;
    DataGrid *m_grid = nullptr;
    bool m_exit = false;
};
