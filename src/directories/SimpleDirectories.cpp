/*
 * Describes eight reference directories as SimpleDirectorySpec values that SimpleDirectory turns
 * into windows. Each Description fills in the table's statements, the key column with its
 * generator and step, the grid columns, the save check, the delete question and the prints. Each
 * constructor passes its own Description to the SimpleDirectory constructor. The order of columns
 * in each columns lambda decides which grid column deleteColumn points at. Only BrowseCommission
 * is partitioned by organisation, only BrowsePKG has a look-up list and only BrowseCategory has
 * locked rows.
 */
#include "directories/SimpleDirectories.h"

namespace {
// Caption of the employee-list command used by the four directories that set it. BrowseStimulate
// sets its own caption instead.
const QString EmployeeListCaption = QStringLiteral("Печать списка сотрудников");
}

// --- BrowsePKG -------------------------------------------------------------------------------------

SimpleDirectorySpec BrowsePKG::Description()
{
    SimpleDirectorySpec s;
    s.objectName = "BrowsePKG";
    s.caption = QStringLiteral("Справочник профессиональных квалификационных групп");
    s.help = 1009;
    s.minSize = QSize(500, 300);
    // Rows are read ordered by code, and initialSort below sorts the grid by its first column,
    // which is also PKG_KOD, when the window is first shown.
    s.selectSql = "SELECT PKG_ID, RATL_ID, PKG_KOD, PKG_DEF_FULL, PKG_DEF_SHORT FROM PKG ORDER BY PKG_KOD";
    s.insertSql = "INSERT INTO PKG (PKG_ID, RATL_ID, PKG_KOD, PKG_DEF_FULL, PKG_DEF_SHORT) "
                  "VALUES (:PKG_ID, :RATL_ID, :PKG_KOD, :PKG_DEF_FULL, :PKG_DEF_SHORT)";
    s.updateSql = "UPDATE PKG SET RATL_ID = :RATL_ID, PKG_KOD = :PKG_KOD, PKG_DEF_FULL = :PKG_DEF_FULL, "
                  "PKG_DEF_SHORT = :PKG_DEF_SHORT WHERE PKG_ID = :OLD_PKG_ID";
    s.deleteSql = "DELETE FROM PKG WHERE PKG_ID = :OLD_PKG_ID";
    s.refreshSql = "SELECT PKG_ID, RATL_ID, PKG_KOD, PKG_DEF_FULL, PKG_DEF_SHORT FROM PKG WHERE PKG_ID = :PKG_ID";
    // The key is taken from GEN_PKG before each post, with the default step of 1.
    s.keyColumn = "PKG_ID";
    s.generator = "GEN_PKG";
    // Setting a look-up statement makes SimpleDirectory create and open a second data set. The
    // columns lambda below therefore gets a non-null table, which it dereferences.
    s.lookupSql = "SELECT RATL_ID, RATL_DEF FROM VIRMENALIST ORDER BY RATL_ID";
    // The RATL_ID column shows the RATL_DEF that the look-up list pairs with the stored RATL_ID.
    s.columns = [](const MemTable *lists) {
        return std::vector<GridColumn>{
            GridColumn::Of("PKG_KOD", QStringLiteral("Код"), 60),
            GridColumn::Of("PKG_DEF_FULL", QStringLiteral("Профессиональная квалификационная группа|Полное наименование"), 380),
            GridColumn::Of("PKG_DEF_SHORT", QStringLiteral("Профессиональная квалификационная группа|Краткое наименование"), 240),
            GridColumn::Of("RATL_ID", QStringLiteral("Организационно-штатный список"), 260).Lookup(*lists, "RATL_ID", "RATL_DEF"),
        };
    };
    // Called from the before-post handler SimpleDirectory installs, on each save of a row.
    // FillShortName is given the short and the full column by name.
    s.fill = [](DataSet &d) { FillShortName(d, "PKG_DEF_SHORT", "PKG_DEF_FULL"); };
    s.check = CheckPKG;
    s.deleteBeginning = QStringLiteral("Вы действительно хотите удалить ПКГ - ");
    // Column 1 of the list above is PKG_DEF_FULL, so deleting a group asks the beginning followed
    // by that row's full name.
    s.deleteColumn = 1;
    // OnFirstShow sorts the grid by column 0, PKG_KOD.
    s.initialSort = true;
    // No directoryPrint is set, so F5 and the context-menu print return without printing. This
    // employee list is the only print here.
    s.employeePrint = "emplist-pkg";
    s.employeePrintCaption = EmployeeListCaption;
    s.employeePrintTip = QStringLiteral("Печать списка сотрудников по ПКГ");
    return s;
}

BrowsePKG::BrowsePKG(DMVirmena &dm) : SimpleDirectory(dm, Description()) {}

// --- BrowseQualificLevel -----------------------------------------------------------------------------

SimpleDirectorySpec BrowseQualificLevel::Description()
{
    SimpleDirectorySpec s;
    s.objectName = "BrowseQualificLevel";
    s.caption = QStringLiteral("Справочник квалификационных уровней");
    s.help = 1010;
    s.minSize = QSize(360, 250);
    // Ordered by code and then by key, so rows with equal codes keep a fixed order.
    s.selectSql = "SELECT QUAL_ID, QUAL_KOD, QUAL_DEF FROM QUALIFICLEVEL ORDER BY QUAL_KOD, QUAL_ID";
    s.insertSql = "INSERT INTO QUALIFICLEVEL (QUAL_ID, QUAL_KOD, QUAL_DEF) VALUES (:QUAL_ID, :QUAL_KOD, :QUAL_DEF)";
    s.updateSql = "UPDATE QUALIFICLEVEL SET QUAL_KOD = :QUAL_KOD, QUAL_DEF = :QUAL_DEF WHERE QUAL_ID = :OLD_QUAL_ID";
    s.deleteSql = "DELETE FROM QUALIFICLEVEL WHERE QUAL_ID = :OLD_QUAL_ID";
    s.refreshSql = "SELECT QUAL_ID, QUAL_KOD, QUAL_DEF FROM QUALIFICLEVEL WHERE QUAL_ID = :QUAL_ID";
    s.keyColumn = "QUAL_ID";
    s.generator = "GEN_QUALIFICLEVEL";
    s.check = CheckQualificLevel;
    // Keys advance by 10 from GEN_QUALIFICLEVEL; the step is passed on to DataSet::SetKey.
    s.keyStep = 10;
    s.columns = [](const MemTable *) {
        return std::vector<GridColumn>{
            GridColumn::Of("QUAL_KOD", QStringLiteral("Код"), 60),
            GridColumn::Of("QUAL_DEF", QStringLiteral("Квалификационный уровень"), 300),
        };
    };
    s.deleteBeginning = QStringLiteral("Вы действительно хотите удалить квалификационный уровень - ");
    // Column 0 is QUAL_KOD, so the delete question quotes the level's code.
    s.deleteColumn = 0;
    // Clicking a column title does not re-sort this grid.
    s.titleSort = false;
    // No Выбрать command is built, so it appears on neither the tool bar nor the context menu.
    s.hasChoose = false;
    s.employeePrint = "emplist-level";
    s.employeePrintCaption = EmployeeListCaption;
    s.employeePrintTip = QStringLiteral("Печать списка сотрудников по квалификационным уровням");
    return s;
}

BrowseQualificLevel::BrowseQualificLevel(DMVirmena &dm) : SimpleDirectory(dm, Description()) {}

// --- BrowseQualificCat ---------------------------------------------------------------------------------

SimpleDirectorySpec BrowseQualificCat::Description()
{
    SimpleDirectorySpec s;
    s.objectName = "BrowseQualificCat";
    s.caption = QStringLiteral("Справочник квалификационных категорий");
    s.help = 1025;
    s.minSize = QSize(360, 200);
    s.selectSql = "SELECT QUAC_ID, QUAC_DEF FROM QUALIFICCAT ORDER BY QUAC_ID";
    s.insertSql = "INSERT INTO QUALIFICCAT (QUAC_ID, QUAC_DEF) VALUES (:QUAC_ID, :QUAC_DEF)";
    s.updateSql = "UPDATE QUALIFICCAT SET QUAC_DEF = :QUAC_DEF WHERE QUAC_ID = :OLD_QUAC_ID";
    s.deleteSql = "DELETE FROM QUALIFICCAT WHERE QUAC_ID = :OLD_QUAC_ID";
    s.refreshSql = "SELECT QUAC_ID, QUAC_DEF FROM QUALIFICCAT WHERE QUAC_ID = :QUAC_ID";
    s.keyColumn = "QUAC_ID";
    s.generator = "GEN_QUALIFICCAT";
    s.check = CheckQualificCat;
    s.keyStep = 10;
    s.columns = [](const MemTable *) {
        // The only column, so deleteColumn 0 below quotes the category name.
        return std::vector<GridColumn>{GridColumn::Of("QUAC_DEF", QStringLiteral("Квалификационная категория"), 320)};
    };
    s.deleteBeginning = QStringLiteral("Вы действительно хотите удалить квалификационную категорию - ");
    s.deleteColumn = 0;
    s.titleSort = false;
    s.hasChoose = false;
    s.employeePrint = "emplist-cat";
    s.employeePrintCaption = EmployeeListCaption;
    s.employeePrintTip = QStringLiteral("Печать списка сотрудников по квалификационным категориям");
    return s;
}

BrowseQualificCat::BrowseQualificCat(DMVirmena &dm) : SimpleDirectory(dm, Description()) {}

// --- BrowseETKS ----------------------------------------------------------------------------------------

SimpleDirectorySpec BrowseETKS::Description()
{
    SimpleDirectorySpec s;
    s.objectName = "BrowseETKS";
    s.caption = QStringLiteral("Разряды по ЕТКС");
    s.help = 1012;
    s.minSize = QSize(300, 200);
    s.selectSql = "SELECT ETK_ID, ETK_GRADE, ETK_SUM FROM ETKS ORDER BY ETK_GRADE";
    s.insertSql = "INSERT INTO ETKS (ETK_ID, ETK_GRADE, ETK_SUM) VALUES (:ETK_ID, :ETK_GRADE, :ETK_SUM)";
    s.updateSql = "UPDATE ETKS SET ETK_GRADE = :ETK_GRADE, ETK_SUM = :ETK_SUM WHERE ETK_ID = :OLD_ETK_ID";
    s.deleteSql = "DELETE FROM ETKS WHERE ETK_ID = :OLD_ETK_ID";
    s.refreshSql = "SELECT ETK_ID, ETK_GRADE, ETK_SUM FROM ETKS WHERE ETK_ID = :ETK_ID";
    s.keyColumn = "ETK_ID";
    s.generator = "GEN_ETKS";
    s.check = CheckETKS;
    s.columns = [](const MemTable *) {
        return std::vector<GridColumn>{
            GridColumn::Of("ETK_GRADE", QStringLiteral("Разряд"), 80),
            GridColumn::Of("ETK_SUM", QStringLiteral("Оклад"), 120).Decimals(2),
        };
    };
    // deleteColumn stays -1, so this sentence is asked as it is, without any row text.
    s.deleteBeginning = QStringLiteral("Вы действительно хотите удалить запись?");
    // Activating a row calls NModifiClick, which opens the editor in the current column.
    s.doubleClickEdits = true;
    // directoryPrintButton stays false, so this print is reached through F5 and the context menu
    // only.
    s.directoryPrint = "etks";
    s.employeePrint = "emplist-etks";
    s.employeePrintCaption = EmployeeListCaption;
    s.employeePrintTip = QStringLiteral("Печать списка сотрудников по разрядам ЕТКС");
    return s;
}

BrowseETKS::BrowseETKS(DMVirmena &dm) : SimpleDirectory(dm, Description()) {}

// --- BrowseCategory ------------------------------------------------------------------------------------

SimpleDirectorySpec BrowseCategory::Description()
{
    SimpleDirectorySpec s;
    s.objectName = "BrowseCategory";
    s.caption = QStringLiteral("Справочник категорий");
    s.minSize = QSize(500, 200);
    s.selectSql = "SELECT CAT_ID, CAT_DEF, CAT_DEF_FULL FROM CATEGORY ORDER BY CAT_ID";
    s.insertSql = "INSERT INTO CATEGORY (CAT_ID, CAT_DEF, CAT_DEF_FULL) VALUES (:CAT_ID, :CAT_DEF, :CAT_DEF_FULL)";
    s.updateSql = "UPDATE CATEGORY SET CAT_DEF = :CAT_DEF, CAT_DEF_FULL = :CAT_DEF_FULL WHERE CAT_ID = :OLD_CAT_ID";
    s.deleteSql = "DELETE FROM CATEGORY WHERE CAT_ID = :OLD_CAT_ID";
    s.refreshSql = "SELECT CAT_ID, CAT_DEF, CAT_DEF_FULL FROM CATEGORY WHERE CAT_ID = :CAT_ID";
    s.keyColumn = "CAT_ID";
    s.generator = "GEN_CATEGORY";
    s.columns = [](const MemTable *) {
        // The full name comes first, so deleteColumn 0 quotes the full name.
        return std::vector<GridColumn>{
            GridColumn::Of("CAT_DEF_FULL", QStringLiteral("Наименование|Полное"), 320),
            GridColumn::Of("CAT_DEF", QStringLiteral("Наименование|Краткое"), 180),
        };
    };
    // Fills CAT_DEF from CAT_DEF_FULL before each post, as BrowsePKG does for its two names.
    s.fill = [](DataSet &d) { FillShortName(d, "CAT_DEF", "CAT_DEF_FULL"); };
    s.check = CheckCategory;
    s.deleteBeginning = QStringLiteral("Вы действительно хотите удалить категорию - ");
    s.deleteColumn = 0;
    // A row is locked when IsLockedCategory holds for its CAT_ID. SimpleDirectory then refuses
    // edit and delete on that row with the two messages below, unless the row is a new one still
    // being inserted. It also marks the row as locked in the grid model.
    s.locked = [](const FieldReader &row) { return IsLockedCategory(row("CAT_ID")); };
    s.editRefused = CategoryEditRefused;
    s.deleteRefused = CategoryDeleteRefused;
    s.directoryPrint = "category";
    // Unlike BrowseETKS, this print also gets a tool-bar button.
    s.directoryPrintButton = true;
    return s;
}

BrowseCategory::BrowseCategory(DMVirmena &dm) : SimpleDirectory(dm, Description()) {}

// --- BrowseGradeCoeff ----------------------------------------------------------------------------------

SimpleDirectorySpec BrowseGradeCoeff::Description()
{
    SimpleDirectorySpec s;
    s.objectName = "BrowseGradeCoeff";
    s.caption = QStringLiteral("Коэффициенты и доплаты к ЕТС по категориям");
    s.minSize = QSize(300, 200);
    s.selectSql = "SELECT GRD_ID, GRD_GRADE, GRD_COEFF, GRD_SUM FROM GRADECOEFF ORDER BY GRD_GRADE";
    s.insertSql = "INSERT INTO GRADECOEFF (GRD_ID, GRD_GRADE, GRD_COEFF, GRD_SUM) VALUES (:GRD_ID, :GRD_GRADE, :GRD_COEFF, :GRD_SUM)";
    s.updateSql = "UPDATE GRADECOEFF SET GRD_GRADE = :GRD_GRADE, GRD_COEFF = :GRD_COEFF, GRD_SUM = :GRD_SUM "
                  "WHERE GRD_ID = :OLD_GRD_ID";
    s.deleteSql = "DELETE FROM GRADECOEFF WHERE GRD_ID = :OLD_GRD_ID";
    s.refreshSql = "SELECT GRD_ID, GRD_GRADE, GRD_COEFF, GRD_SUM FROM GRADECOEFF WHERE GRD_ID = :GRD_ID";
    s.keyColumn = "GRD_ID";
    s.generator = "GEN_GRADECOEFF";
    s.columns = [](const MemTable *) {
        return std::vector<GridColumn>{
            GridColumn::Of("GRD_GRADE", QStringLiteral("Категория"), 90),
            GridColumn::Of("GRD_COEFF", QStringLiteral("Коэффициент"), 120).Decimals(6),
            GridColumn::Of("GRD_SUM", QStringLiteral("Сумма доплаты"), 130).Decimals(2),
        };
    };
    s.check = CheckGradeCoeff;
    s.deleteBeginning = QStringLiteral("Вы действительно хотите удалить категорию - ");
    // Column 0 is GRD_GRADE, so the question quotes the row's category number.
    s.deleteColumn = 0;
    s.directoryPrint = "koefgrade";
    s.directoryPrintButton = true;
    return s;
}

BrowseGradeCoeff::BrowseGradeCoeff(DMVirmena &dm) : SimpleDirectory(dm, Description()) {}

// --- BrowseCommission ----------------------------------------------------------------------------------

SimpleDirectorySpec BrowseCommission::Description()
{
    SimpleDirectorySpec s;
    s.objectName = "BrowseCommission";
    s.caption = QStringLiteral("Тарификационная комиссия");
    s.help = 1029;
    s.minSize = QSize(300, 200);
    // Only the working organisation's members are read, because partitioned below makes
    // SimpleDirectory bind DEP_ID_INTERNAL to the session's organisation key.
    s.selectSql = "SELECT COM_ID, DEP_ID_INTERNAL, COM_KOD, COM_POST, COM_FIO FROM COMISSION "
                  "WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY COM_KOD, COM_ID";
    s.insertSql = "INSERT INTO COMISSION (COM_ID, DEP_ID_INTERNAL, COM_KOD, COM_POST, COM_FIO) "
                  "VALUES (:COM_ID, :DEP_ID_INTERNAL, :COM_KOD, :COM_POST, :COM_FIO)";
    // The update also writes DEP_ID_INTERNAL. The before-post handler sets it from the parameter,
    // so an edited row stays with the organisation.
    s.updateSql = "UPDATE COMISSION SET DEP_ID_INTERNAL = :DEP_ID_INTERNAL, COM_KOD = :COM_KOD, COM_POST = :COM_POST, "
                  "COM_FIO = :COM_FIO WHERE COM_ID = :OLD_COM_ID";
    s.deleteSql = "DELETE FROM COMISSION WHERE COM_ID = :OLD_COM_ID";
    s.refreshSql = "SELECT COM_ID, DEP_ID_INTERNAL, COM_KOD, COM_POST, COM_FIO FROM COMISSION WHERE COM_ID = :COM_ID";
    s.keyColumn = "COM_ID";
    s.generator = "GEN_COMMISSION";
    // SimpleDirectory binds the parameter and writes DEP_ID_INTERNAL into each new row, then again
    // before each post.
    s.partitioned = true;
    s.columns = [](const MemTable *) {
        return std::vector<GridColumn>{
            GridColumn::Of("COM_KOD", QStringLiteral("№ п.п."), 60),
            GridColumn::Of("COM_POST", QStringLiteral("Должность"), 280),
            GridColumn::Of("COM_FIO", QStringLiteral("ФИО"), 260),
        };
    };
    s.check = CheckCommission;
    s.deleteBeginning = QStringLiteral("Вы действительно хотите удалить ");
    // Column 1 is COM_POST, so the question ends with the member's post.
    s.deleteColumn = 1;
    s.directoryPrint = "commission";
    s.directoryPrintButton = true;
    return s;
}

BrowseCommission::BrowseCommission(DMVirmena &dm) : SimpleDirectory(dm, Description()) {}

// --- BrowseStimulate -----------------------------------------------------------------------------------

SimpleDirectorySpec BrowseStimulate::Description()
{
    SimpleDirectorySpec s;
    s.objectName = "BrowseStimulate";
    s.caption = QStringLiteral("Справочник выплат стимулирующего и компенсационного характера");
    s.help = 1027;
    s.minSize = QSize(500, 250);
    s.selectSql = "SELECT STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_PRORATE FROM STIMULATE ORDER BY STIM_COD";
    s.insertSql = "INSERT INTO STIMULATE (STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_PRORATE) "
                  "VALUES (:STIM_ID, :STIM_COD, :STIM_NAME, :STIM_FLAG, :STIM_PRORATE)";
    s.updateSql = "UPDATE STIMULATE SET STIM_COD = :STIM_COD, STIM_NAME = :STIM_NAME, STIM_FLAG = :STIM_FLAG, "
                  "STIM_PRORATE = :STIM_PRORATE WHERE STIM_ID = :OLD_STIM_ID";
    s.deleteSql = "DELETE FROM STIMULATE WHERE STIM_ID = :OLD_STIM_ID";
    s.refreshSql = "SELECT STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_PRORATE FROM STIMULATE WHERE STIM_ID = :STIM_ID";
    s.keyColumn = "STIM_ID";
    s.generator = "GEN_STIMULATE";
    s.columns = [](const MemTable *) {
        return std::vector<GridColumn>{
            GridColumn::Of("STIM_COD", QStringLiteral("Код"), 60),
            GridColumn::Of("STIM_NAME", QStringLiteral("Наименование"), 420),
            GridColumn::Of("STIM_FLAG", QStringLiteral("Вид выплаты"), 150)
                .Pick({{Value(1), QStringLiteral("Компенсационная")}, {Value(2), QStringLiteral("Стимулирующая")}}),
            GridColumn::Of("STIM_PRORATE", QStringLiteral("Пропорционально доле ставки"), 120).Kind(GridColumnKind::Check),
        };
    };
    s.check = CheckStimulate;
    s.deleteBeginning = QStringLiteral("Вы действительно хотите удалить запись?");
    // With no Выбрать command and, below, no context menu, the directory print appears on no tool
    // bar or menu here.
    s.hasChoose = false;
    s.hasContextMenu = false;
    s.directoryPrint = "stimulate";
    s.employeePrint = "emplist-stim";
    // Uses its own caption rather than EmployeeListCaption.
    s.employeePrintCaption = QStringLiteral("Список сотрудников");
    s.employeePrintTip = QStringLiteral("Печать списка сотрудников по видам выплат");
    return s;
}

BrowseStimulate::BrowseStimulate(DMVirmena &dm) : SimpleDirectory(dm, Description()) {}
