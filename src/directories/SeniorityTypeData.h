#pragma once
// The seniority types of one organisation and their seniority groups without the windows: the
// data sets "Справочник стажевых групп" (BrowseTypeStage) and "Стажевые группы" (BrowseStage)
// bind their grids to. Saves and deletes are committed at once; the span checks and the overlap
// rule are in DirectoryRules.
#include "db/DataSet.h"

// The groups (STAGE) of the type in the parameter TPS_ID, by first year: the statements both
// windows' group lists share.
void SetUpStageData(DataSet &data);

// The organisation's types, editable, and the groups of the current type; a new group belongs
// to the type above, and groups are saved without any check of their spans.
class SeniorityTypeData {
public:
    SeniorityTypeData(Transaction &read, Transaction &write, int organisationKey);
    ~SeniorityTypeData();
    SeniorityTypeData(const SeniorityTypeData &) = delete;
    SeniorityTypeData &operator=(const SeniorityTypeData &) = delete;

    DataSet DSetTypeStage;  // TPS_ID, TPS_DEF, DEP_ID_INTERNAL by name
    DataSet DSetStage;
};

// The types as a pick list and the groups of the type chosen, checked before a save (the span,
// then the overlap with the type's other groups).
class SeniorityGroupData {
public:
    SeniorityGroupData(Transaction &read, Transaction &write, int organisationKey);
    SeniorityGroupData(const SeniorityGroupData &) = delete;
    SeniorityGroupData &operator=(const SeniorityGroupData &) = delete;

    // Lists the groups of another type (NULL: none); a pending change is the caller's to post.
    void ShowType(const Value &tpsId);
    const Value &Type() const { return m_type; }

    DataSet DSetTypeStage;  // TPS_ID, TPS_DEF by name
    DataSet DSetStage;

private:
    Value m_type;
};
