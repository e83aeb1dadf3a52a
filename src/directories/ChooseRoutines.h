#pragma once
// The session routines that open a directory to choose a value for another window (the
// employee editor's department and profession buttons).
#include "ui/WindowModes.h"

class DataSet;
class DMVirmena;

// Opens the department directory modally in choose mode. When the user chose a department,
// `refresh` (if given) is read again and the target (if given) goes into edit with its DEP_ID
// set to the chosen key. Returns the choice (SelectedKey: DEP_ID), nothing when none was made.
Choice ChooseDepartment(DMVirmena &dm, DataSet *target, DataSet *refresh = nullptr);
// The same with the profession directory and PROF_ID.
Choice ChooseProfession(DMVirmena &dm, DataSet &target, DataSet *refresh = nullptr);
