#pragma once
// The professions (posts) of one organisation without their window: the list of PROFESSION with
// its looked-up qualification group and tarification list, and the pick lists of the editor.
// Saves and deletes are committed at once. The windows bind their grid and boxes to these data
// sets; the rules of a row are in DirectoryRules (CheckProfession).
#include "db/DataSet.h"

class ProfessionData {
public:
    ProfessionData(Transaction &read, Transaction &write, int organisationKey);
    ProfessionData(const ProfessionData &) = delete;
    ProfessionData &operator=(const ProfessionData &) = delete;

    // The groups first: the list looks its texts up in them.
    void Open();
    void Close();
    // After a save: a group added meanwhile in its own directory is looked up too.
    void RefreshLookups();

    DataSet DSetPkg;         // PKG_ID, PKG_KOD, PKG_DEF_FULL, RATL_ID, RATL_DEF (the list's name)
    DataSet DSetProfession;  // by code; PKG_Def and RATL_Def looked up in DSetPkg
};

// The pick lists of the profession editor: the groups with their list's name, and the
// organisation's seniority types (TPS_ID, TPS_DEF) by name.
class ProfessionEditorLists {
public:
    ProfessionEditorLists(Transaction &read, Transaction &write, int organisationKey);
    ProfessionEditorLists(const ProfessionEditorLists &) = delete;
    ProfessionEditorLists &operator=(const ProfessionEditorLists &) = delete;

    void Open();

    DataSet DSetPkg;
    DataSet DSetTypeStage;
};
