/*
 * Sets up the data sets of the profession directory: ProfessionData holds the organisation's
 * professions with two looked-up columns from the group list, and ProfessionEditorLists holds the
 * editor's pick lists on the same transactions. Both group lists read the same query, and the
 * profession and seniority-type lists are filtered by the organisation key bound as a parameter.
 */
#include "directories/ProfessionData.h"

namespace {
// LEFT JOIN keeps a group that has no tarification list, with RATL_DEF NULL.
const char *GroupListSql = "SELECT P.PKG_ID, P.PKG_KOD, P.PKG_DEF_FULL, P.RATL_ID, V.RATL_DEF FROM PKG P "
                           "LEFT JOIN VIRMENALIST V ON V.RATL_ID = P.RATL_ID ORDER BY P.PKG_KOD, P.PKG_ID";
// Shared by the select and the refresh, so a refreshed row has the same columns as a listed one.
const char *ProfessionColumns = "PROF_ID, DEP_ID_INTERNAL, PROF_COD, PROF_DEF, PROF_DEF_FULL, PKG_ID, TPS_ID_ORDINARY, "
                                "TPS_ID_SPECIAL, PROF_DEF_M, PROF_DEF_W";
}

ProfessionData::ProfessionData(Transaction &read, Transaction &write, int organisationKey)
    : DSetPkg(read, write), DSetProfession(read, write)
{
    DSetPkg.SetSelectSql(GroupListSql);
    DataSet &d = DSetProfession;
    d.SetSelectSql(QStringLiteral("SELECT %1 FROM PROFESSION WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY PROF_COD, PROF_ID")
                       .arg(ProfessionColumns));
    d.SetInsertSql("INSERT INTO PROFESSION (PROF_ID, DEP_ID_INTERNAL, PROF_COD, PROF_DEF, PROF_DEF_FULL, PKG_ID, "
                   "TPS_ID_ORDINARY, TPS_ID_SPECIAL, PROF_DEF_M, PROF_DEF_W) VALUES (:PROF_ID, :DEP_ID_INTERNAL, :PROF_COD, "
                   ":PROF_DEF, :PROF_DEF_FULL, :PKG_ID, :TPS_ID_ORDINARY, :TPS_ID_SPECIAL, :PROF_DEF_M, :PROF_DEF_W)");
    d.SetUpdateSql("UPDATE PROFESSION SET DEP_ID_INTERNAL = :DEP_ID_INTERNAL, PROF_COD = :PROF_COD, PROF_DEF = :PROF_DEF, "
                   "PROF_DEF_FULL = :PROF_DEF_FULL, PKG_ID = :PKG_ID, TPS_ID_ORDINARY = :TPS_ID_ORDINARY, "
                   "TPS_ID_SPECIAL = :TPS_ID_SPECIAL, PROF_DEF_M = :PROF_DEF_M, PROF_DEF_W = :PROF_DEF_W "
                   "WHERE PROF_ID = :OLD_PROF_ID");
    d.SetDeleteSql("DELETE FROM PROFESSION WHERE PROF_ID = :OLD_PROF_ID");
    d.SetRefreshSql(QStringLiteral("SELECT %1 FROM PROFESSION WHERE PROF_ID = :PROF_ID").arg(ProfessionColumns));
    d.SetKey("PROF_ID", "GEN_PROFESSION", DataSet::KeyTiming::BeforePost);
    d.SetParam("DEP_ID_INTERNAL", organisationKey);
    // A new row takes the organisation key from the list's own parameter, so it belongs to the
    // organisation the list is filtered by.
    d.SetOnNewRow([](DataSet &ds) { ds.SetField("DEP_ID_INTERNAL", ds.Param("DEP_ID_INTERNAL")); });
    // Both lookups match PKG_ID in DSetPkg, so RATL_Def comes through the profession's group
    // rather than from the profession itself.
    d.AddLookupField("PKG_Def", "PKG_ID", DSetPkg, "PKG_ID", "PKG_DEF_FULL");
    d.AddLookupField("RATL_Def", "PKG_ID", DSetPkg, "PKG_ID", "RATL_DEF");
}

void ProfessionData::Open()
{
    DSetPkg.Open();
    DSetProfession.Open();
}

void ProfessionData::Close()
{
    DSetProfession.Close();
    DSetPkg.Close();
}

void ProfessionData::RefreshLookups()
{
    DSetPkg.Refresh();
    // Recalculate after Refresh so the lookup columns are computed against the group rows just
    // reread.
    DSetProfession.Recalculate();
}

ProfessionEditorLists::ProfessionEditorLists(Transaction &read, Transaction &write, int organisationKey)
    : DSetPkg(read, write), DSetTypeStage(read, write)
{
    DSetPkg.SetSelectSql(GroupListSql);
    DSetTypeStage.SetSelectSql("SELECT TPS_ID, TPS_DEF FROM TYPESTAGE WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY TPS_DEF");
    DSetTypeStage.SetParam("DEP_ID_INTERNAL", organisationKey);
}

void ProfessionEditorLists::Open()
{
    DSetPkg.Open();
    DSetTypeStage.Open();
}
