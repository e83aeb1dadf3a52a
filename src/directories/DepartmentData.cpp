/*
 * Fills a department data set with its statements for one organisation. Rows are selected by
 * DEP_ID_INTERNAL and ordered by code, then name, and new keys come from GEN_DEPARTMENT before the
 * post.
 */
#include "directories/DepartmentData.h"

void SetUpDepartmentData(DataSet &data, int organisationKey, bool subordinateOnly)
{
    const QString columns = "DEP_ID, DEP_PARENT, DEP_KOD, DEP_DEF, DEP_DEF_FULL, DEP_ID_INTERNAL";
    // With subordinateOnly set, rows whose DEP_PARENT is 0 are left out of the select.
    data.SetSelectSql("SELECT " + columns + " FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL"
                      + (subordinateOnly ? QStringLiteral(" AND DEP_PARENT <> 0") : QString()) + " ORDER BY DEP_KOD, DEP_DEF");
    // the organisation's entry password lives on its row: no statement here ever writes it
    data.SetInsertSql("INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_KOD, DEP_DEF, DEP_DEF_FULL, DEP_ID_INTERNAL) "
                      "VALUES (:DEP_ID, :DEP_PARENT, :DEP_KOD, :DEP_DEF, :DEP_DEF_FULL, :DEP_ID_INTERNAL)");
    // The update leaves DEP_ID_INTERNAL out, so saving never moves an existing row to another
    // organisation. The row is found through the OLD_DEP_ID parameter.
    data.SetUpdateSql("UPDATE DEPARTMENT SET DEP_PARENT = :DEP_PARENT, DEP_KOD = :DEP_KOD, DEP_DEF = :DEP_DEF, "
                      "DEP_DEF_FULL = :DEP_DEF_FULL WHERE DEP_ID = :OLD_DEP_ID");
    data.SetDeleteSql("DELETE FROM DEPARTMENT WHERE DEP_ID = :OLD_DEP_ID");
    data.SetRefreshSql("SELECT " + columns + " FROM DEPARTMENT WHERE DEP_ID = :DEP_ID");
    data.SetKey("DEP_ID", "GEN_DEPARTMENT", DataSet::KeyTiming::BeforePost);
    data.SetParam("DEP_ID_INTERNAL", organisationKey);
}
