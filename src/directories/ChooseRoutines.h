#pragma once
// The session routines that open a directory to choose a value for another window (the
// employee editor's department and profession buttons).
class DataSet;
class DMVirmena;

// Opens the department directory modally in choose mode. When the user chose a department,
// `refresh` (if given) is read again and the target (if given) goes into edit with its DEP_ID
// set to the chosen key. Returns whether a department was chosen.
bool ChooseDepartment(DMVirmena &dm, DataSet *target, DataSet *refresh = nullptr);
// The same with the profession directory and PROF_ID.
bool ChooseProfession(DMVirmena &dm, DataSet &target, DataSet *refresh = nullptr);
