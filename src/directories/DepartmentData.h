#pragma once
// The department tree of an organisation without a window: the statements of the data sets the
// department windows (BrowseDepartment and its page "2", BrowseDep) bind to.
#include "db/DataSet.h"

// The data set of all departments of an organisation, or only its subordinate ones (page "2"),
// with insert, update, delete and refresh statements; keys from GEN_DEPARTMENT before posting.
void SetUpDepartmentData(DataSet &data, int organisationKey, bool subordinateOnly);
