/*
 * Sets up the seniority data sets: SeniorityTypeData is a type list whose groups follow the
 * current type through a master link, and SeniorityGroupData holds a type pick list and the groups
 * of one type chosen by ShowType. Both give their group list the same STAGE statements and key
 * generator through SetUpStageData. SeniorityGroupData also checks each group against the span and
 * overlap rules before it is posted.
 */
#include "directories/SeniorityTypeData.h"
#include "directories/DirectoryRules.h"

void SetUpStageData(DataSet &data)
{
    data.SetSelectSql("SELECT STG_ID, TPS_ID, STG_BEGIN, STG_END, STG_PERCENT FROM STAGE WHERE TPS_ID = :TPS_ID "
                      "ORDER BY STG_BEGIN, STG_ID");
    data.SetInsertSql("INSERT INTO STAGE (STG_ID, TPS_ID, STG_BEGIN, STG_END, STG_PERCENT) "
                      "VALUES (:STG_ID, :TPS_ID, :STG_BEGIN, :STG_END, :STG_PERCENT)");
    data.SetUpdateSql("UPDATE STAGE SET TPS_ID = :TPS_ID, STG_BEGIN = :STG_BEGIN, STG_END = :STG_END, "
                      "STG_PERCENT = :STG_PERCENT WHERE STG_ID = :OLD_STG_ID");
    data.SetDeleteSql("DELETE FROM STAGE WHERE STG_ID = :OLD_STG_ID");
    data.SetRefreshSql("SELECT STG_ID, TPS_ID, STG_BEGIN, STG_END, STG_PERCENT FROM STAGE WHERE STG_ID = :STG_ID");
    data.SetKey("STG_ID", "GEN_STAGE", DataSet::KeyTiming::BeforePost);
}

SeniorityTypeData::SeniorityTypeData(Transaction &read, Transaction &write, int organisationKey)
    : DSetTypeStage(read, write), DSetStage(read, write)
{
    DataSet &t = DSetTypeStage;
    t.SetSelectSql("SELECT TPS_ID, TPS_DEF, DEP_ID_INTERNAL FROM TYPESTAGE WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL "
                   "ORDER BY TPS_DEF, TPS_ID");
    t.SetInsertSql("INSERT INTO TYPESTAGE (TPS_ID, TPS_DEF, DEP_ID_INTERNAL) VALUES (:TPS_ID, :TPS_DEF, :DEP_ID_INTERNAL)");
    t.SetUpdateSql("UPDATE TYPESTAGE SET TPS_DEF = :TPS_DEF, DEP_ID_INTERNAL = :DEP_ID_INTERNAL WHERE TPS_ID = :OLD_TPS_ID");
    t.SetDeleteSql("DELETE FROM TYPESTAGE WHERE TPS_ID = :OLD_TPS_ID");
    t.SetRefreshSql("SELECT TPS_ID, TPS_DEF, DEP_ID_INTERNAL FROM TYPESTAGE WHERE TPS_ID = :TPS_ID");
    t.SetKey("TPS_ID", "GEN_TYPESTAGE", DataSet::KeyTiming::BeforePost);
    t.SetParam("DEP_ID_INTERNAL", organisationKey);
    // Set before each post, not only on a new row, so an edited type stays with the organisation
    // the list is filtered by.
    t.SetBeforePost([](DataSet &d) { d.SetField("DEP_ID_INTERNAL", d.Param("DEP_ID_INTERNAL")); });
    SetUpStageData(DSetStage);
    DSetStage.SetMaster(&DSetTypeStage, {{"TPS_ID", "TPS_ID"}});
}

SeniorityTypeData::~SeniorityTypeData()
{
    // The detail is detached from its master before the members are destroyed, so it keeps no link
    // to a data set being torn down.
    DSetStage.SetMaster(nullptr, {});
}

SeniorityGroupData::SeniorityGroupData(Transaction &read, Transaction &write, int organisationKey)
    : DSetTypeStage(read, write), DSetStage(read, write)
{
    DSetTypeStage.SetSelectSql("SELECT TPS_ID, TPS_DEF FROM TYPESTAGE WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL "
                               "ORDER BY TPS_DEF, TPS_ID");
    DSetTypeStage.SetParam("DEP_ID_INTERNAL", organisationKey);
    SetUpStageData(DSetStage);
    // New groups take the type last given to ShowType.
    DSetStage.SetOnNewRow([this](DataSet &d) { d.SetField("TPS_ID", m_type); });
    // The check keeps a pointer to the read transaction, which must therefore outlive this object.
    Transaction *checks = &read;
    DSetStage.AddCheck([this, checks](const DataSet &d) { return CheckStageGroup(*checks, m_type, FieldsOf(d)); });
    DSetStage.SetBeforePost([this](DataSet &d) {
        // the checks see the row as typed; the type is the one chosen
        if (d.Field("TPS_ID").toString() != m_type.toString()) d.SetField("TPS_ID", m_type);
    });
}

void SeniorityGroupData::ShowType(const Value &tpsId)
{
    // m_type is set before the list opens, since new rows, the overlap check and the post all read
    // it.
    m_type = tpsId;
    DSetStage.SetParam("TPS_ID", m_type);
    DSetStage.Open();
}
