// The registry of every report family of the program. It sits above the report core and the
// families (its own library, virmena_reports), so that no family depends on another.
#include "reports/ReportRegistry.h"
#include "reports/directory/DirectoryReports.h"
#include "reports/staff/StaffReports.h"
#include "reports/seniority/SeniorityReports.h"
#include "reports/fund/FondReports.h"
#include "reports/tarif/TarifReports.h"

ReportRegistry &ReportRegistry::Instance()
{
    static ReportRegistry registry = [] {
        ReportRegistry r;
        // each family of reports adds its entries here
        RegisterDirectoryReports(r);
        RegisterTarifReports(r);
        RegisterStaffReports(r);
        RegisterSeniorityReports(r);
        RegisterFondReports(r);
        return r;
    }();
    return registry;
}
