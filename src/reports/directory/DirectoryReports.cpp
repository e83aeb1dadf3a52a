/*
 * Registers each directory print under a key, with the title shown to the user, the template name
 * and the builder that fills the template's data sets. Each entry's last field is left empty. The
 * builders are declared in DirectoryReports.h and each is defined in its own file.
 */
#include "reports/directory/DirectoryReports.h"

void RegisterDirectoryReports(ReportRegistry &r)
{
    // The template name is spelled independently of the data set names: "Commission" here, while
    // its builder fills frxDSetComission, the spelling its template reads.
    r.Register({"department", QStringLiteral("Справочник подразделений"), "Department", BuildDepartmentPrint, {}});
    r.Register({"profession", QStringLiteral("Справочник профессий"), "Profession", BuildProfessionPrint, {}});
    r.Register({"emplist-prof", QStringLiteral("Список сотрудников по профессиям"), "EmpListProf", BuildEmpListProfPrint, {}});
    r.Register({"category", QStringLiteral("Справочник категорий"), "Category", BuildCategoryPrint, {}});
    r.Register({"stagegroup", QStringLiteral("Стажевые группы"), "StageGroup", BuildStageGroupPrint, {}});
    r.Register({"koefgrade", QStringLiteral("Коэффициенты и доплаты к ЕТС по категориям"), "KoefGrade", BuildKoefGradePrint, {}});
    r.Register({"commission", QStringLiteral("Тарификационная комиссия"), "Commission", BuildCommissionPrint, {}});
    r.Register({"etks", QStringLiteral("Разряды по ЕТКС"), "ETKS", BuildEtksPrint, {}});
    r.Register({"emplist-etks", QStringLiteral("Список сотрудников по разрядам ЕТКС"), "EmpListETKS", BuildEmpListEtksPrint, {}});
    r.Register({"emplist-level", QStringLiteral("Список сотрудников по квалификационным уровням"), "EmpListLevel", BuildEmpListLevelPrint, {}});
    r.Register({"emplist-cat", QStringLiteral("Список сотрудников по квалификационным категориям"), "EmpListCat", BuildEmpListCatPrint, {}});
    r.Register({"emplist-pkg", QStringLiteral("Список сотрудников по ПКГ"), "EmpListPKG", BuildEmpListPkgPrint, {}});
    r.Register({"stimulate", QStringLiteral("Справочник выплат"), "Stimulate", BuildStimulatePrint, {}});
    // Both this print and "stimulate" fill frxDSetStimulate with the same query. This one also
    // adds frxDSetStimEmpsList.
    r.Register({"emplist-stim", QStringLiteral("Список сотрудников по видам выплат"), "EmpListStim", BuildEmpListStimPrint, {}});
}
