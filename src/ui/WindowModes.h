#pragma once
// How a window is opened and what a window opened to choose hands back. Windows receive their
// mode as a constructor argument and return their choice; nothing travels through the session.
#include "db/Money.h"
#include <cstdint>
#include <optional>

// A directory or the staff schedule: opened from the menu to browse and edit (4), or modally by
// another window to choose a row (3). The numbers are the ones the settings and the help use.
enum class OpenMode { Choose = 3, Browse = 4 };

// An editor window: a new record (0) or the current one (1).
enum class EditorMode { Insert = 0, Edit = 1 };

// What a window opened in choose mode hands back on "Выбрать": the chosen key (DEP_ID of a
// department, PROF_ID of a profession or of a staff position), the position's department and
// the salary taken from the staff schedule (both only for a staff position).
struct ChoiceResult {
    int64_t SelectedKey = 0;
    int64_t SelectedDepartmentKey = 0;
    Money SelectedSalary;
    int SelectedLevel = 0;  // 1..5: the qualification level whose salary was chosen; 0: none
};
using Choice = std::optional<ChoiceResult>;
