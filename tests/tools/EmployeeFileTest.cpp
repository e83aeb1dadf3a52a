// Loading employees from a spreadsheet: the reader on good and bad files, the checks of the
// rows, the write, and the round trip through virmena-db (export, load into a new database,
// the same pay).
#include "db/Database.h"
#include "fixtures/OrgMaker.h"
#include "fixtures/SchemaDb.h"
#include "personnel/core/EmployeeFile.h"
#include "personnel/core/EmployeeImport.h"
#include "platform/Cp1251.h"
#include "reports/xlsx/SheetWriter.h"
#include "reports/xlsx/TableFileReader.h"
#include "reports/xlsx/ZipWriter.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Outcome of one run of the command-line tool; exitCode keeps -1 unless Qt reports a normal exit,
// so a crashed run can never pass as exit code 0.
struct ToolResult {
    int exitCode = -1;
    QString out, err;
};

// Runs the tool at VIRMENA_DB_TOOL with the given arguments and waits up to 300000 ms (five
// minutes) for it. Both output streams are decoded as UTF-8, so the tests can search them for
// Russian text.
ToolResult Tool(const QStringList &args)
{
    QProcess p;
    p.start(VIRMENA_DB_TOOL, args);
    p.waitForFinished(300000);
    ToolResult r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Creates or truncates the file and writes the bytes unchanged. A failed open ends only this
// helper, through the gtest assert, and the test goes on without the file.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A workbook of the given parts (name -> content).
void WriteZip(const QString &path, const std::vector<std::pair<const char *, QByteArray>> &parts)
{
    // Adds each part in the given order, then finishes the archive; any failed step fails the test
    // and leaves the helper.
    ZipWriter zip(1);
    ASSERT_TRUE(zip.Open(path));
    for (const auto &[name, data] : parts) ASSERT_TRUE(zip.Add(name, data.constData(), size_t(data.size())));
    ASSERT_TRUE(zip.Finish());
}

// Wraps the row XML in sheetData inside a worksheet in the spreadsheetml namespace. `after` goes
// after sheetData, which is where the merge test puts its mergeCells.
QByteArray SheetXml(const QByteArray &rows, const QByteArray &after = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" + rows + "</sheetData>" + after + "</worksheet>";
}

// Finds the row by its sheet number, not by its position in rows, because the reader drops empty
// rows. Numbers print with up to 15 significant digits, so 12.5 gives "12.5" and 6 gives "6". A
// missing row gives "<no row>", which then shows up in the failure message.
QString Cell(const TableFile &f, int row, int column)
{
    for (const TableRow &r : f.rows)
        if (r.number == row) {
            const TableCell &c = r.At(column);
            return c.kind == TableCell::Kind::Number ? QString::number(c.number, 'g', 15) : c.text;
        }
    return QStringLiteral("<no row>");
}

// The header of the load's own form, as a CSV line.
QString CsvHeader(QChar sep)
{
    // The form's columns in EmployeeFileColumns order, plus one allowance group (code, percent,
    // sum) numbered 1. This must match CsvRow column for column.
    QStringList titles;
    for (const EmployeeFileColumn &c : EmployeeFileColumns()) titles << c.title;
    titles << AllowanceCodeTitle(1) << AllowancePercentTitle(1) << AllowanceSumTitle(1);
    return titles.join(sep);
}

// A CSV line of the form: the named columns filled, the rest empty.
QString CsvRow(const std::map<QString, QString> &cells, QChar sep = QLatin1Char(';'))
{
    // Keys without a value become empty cells. Values go in unquoted, so the test values must not
    // contain the separator.
    QStringList out;
    for (const EmployeeFileColumn &c : EmployeeFileColumns()) out << (cells.count(c.key) ? cells.at(c.key) : QString());
    for (const char *k : {"CODE1", "PERCENT1", "SUM1"}) out << (cells.count(QLatin1String(k)) ? cells.at(QLatin1String(k)) : QString());
    return out.join(sep);
}

// Each test gets its own schema database holding one organisation: a root department, two more
// departments, two professions, a staffing position and one existing employee.
class EmployeeLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        Transaction tr(db.Db(), Transaction::Kind::Write);
        OrgMaker m(tr);
        // The root is made its own organisation by setting DEP_ID_INTERNAL to its own id, and
        // CORPORATE then gets its settings row with zero values.
        org = int(m.Department(0, 0, nullptr, "Больница"));
        m.Exec("UPDATE DEPARTMENT SET DEP_ID_INTERNAL = :ORG WHERE DEP_ID = :ORG", {{"ORG", Value(org)}});
        m.Exec("INSERT INTO CORPORATE (CORP_ID, DEP_ID_INTERNAL, CORP_PERCENTCOUNTRY, CORP_MROT) VALUES (1, :ORG, 0, 0)", {{"ORG", Value(org)}});
        // Therapy has the code "01", so a row can name it either as "01" or as "Терапия". The
        // pharmacy has no code and can only be named by its name.
        therapy = m.Department(org, org, "01", "Терапия");
        m.Department(org, org, nullptr, "Аптека");
        const int64_t pkg = m.Pkg(1, 1, "ПКГ");
        // The professions have codes 11 and 12, so PROF_ID may be given as "11" or as "Медсестра".
        nurse = m.Profession(org, {11, pkg, "Медсестра"});
        doctor = m.Profession(org, {12, pkg, "Врач"});
        // 1.5 rates of nurses in therapy, paid 20000: the limit the vacancy test goes over.
        m.Position(org, therapy, nurse, 1.5, "20000");
        // Personnel number 100 already exists in every test. Her post fills 1 of the 1.5 nurse
        // rates, and she is the person the update test changes.
        const int64_t emp = m.Employee(org, {100, "Старова", "Анна", nullptr, 1});
        m.Assignment(emp, therapy, nurse, {"20000", 1});
        tr.Commit();
    }

    // Writes the header and the body as UTF-8 to the same load.csv on every call. The date is
    // fixed to 2026-01-01 over whatever the caller passed, and the plan is made under a read
    // transaction, so nothing is written.
    ImportPlan Prepare(const QString &csvBody, ImportOptions options = {})
    {
        const QString path = db.Dir().File("load.csv");
        WriteBytes(path, (CsvHeader(QLatin1Char(';')) + "\n" + csvBody).toUtf8());
        options.date = QDate(2026, 1, 1);
        Transaction tr(db.Db(), Transaction::Kind::Read);
        return PrepareEmployeeImportFile(tr, org, path, options);
    }

    // Runs a one-value query with :ORG bound to the fixture's organisation, in its own read
    // transaction.
    int64_t Count(const QString &sql)
    {
        Transaction tr(db.Db(), Transaction::Kind::Read);
        return QueryValue(tr, sql, {{"ORG", Value(org)}}).toInt64();
    }

    SchemaTempDb db;
    int org = 0;
    int64_t therapy = 0, nurse = 0, doctor = 0;
};

// One problem per line, so a test can look for a fragment anywhere and print the whole list when
// it fails.
QString Lines(const ImportPlan &plan)
{
    QStringList l;
    for (const ImportProblem &p : plan.problems) l << p.Line();
    return l.join('\n');
}

} // namespace

// --- the reader ------------------------------------------------------------------------------------

TEST(TableFileReader, ReadsSharedInlineNumbersBoolsAndLeavesEmptyCellsEmpty)
{
    // The workbook points its only sheet, "Люди", through rId1 at worksheets/data.xml. So the
    // reader has to follow the relationship rather than look for sheet1.xml.
    TempDir dir;
    const QString path = dir.File("a.xlsx");
    // Shared string 0 is plain. Shared string 1 is two rich-text runs plus a phonetic run (rPh),
    // which must not appear in the value.
    WriteZip(path, {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"Люди\" r:id=\"rId1\" "
                                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/></sheets></workbook>"},
                    {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/data.xml\"/></Relationships>"},
                    {"xl/sharedStrings.xml", "<sst><si><t>Иванов</t></si><si><r><t>Пе</t></r><r><t>тров</t></r><rPh><t>x</t></rPh></si></sst>"},
                    {"xl/worksheets/data.xml", SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\"><v>12.5</v></c></row>"
                                                        "<row r=\"2\"/>"
                                                        "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>Сидоров</t></is></c>"
                                                        "<c r=\"D3\" t=\"b\"><v>1</v></c><c r=\"E3\" t=\"s\"><v>1</v></c></row>")}});
    const TableFile f = ReadTableFile(path);
    ASSERT_TRUE(f.ok) << f.error.toStdString();
    EXPECT_EQ(f.sheetName, QStringLiteral("Люди"));
    ASSERT_EQ(f.rows.size(), 2u);  // the empty row 2 is not kept
    EXPECT_EQ(Cell(f, 1, 0), QStringLiteral("Иванов"));
    // rows[0] is sheet row 1. Column B has no cell there, so the cell must come back empty.
    EXPECT_TRUE(f.rows[0].At(1).IsEmpty());
    EXPECT_EQ(Cell(f, 1, 2), QStringLiteral("12.5"));
    EXPECT_EQ(Cell(f, 3, 1), QStringLiteral("Сидоров"));
    // rows[1] is sheet row 3, because row 2 was dropped. The D3 cell has t="b".
    EXPECT_EQ(f.rows[1].At(3).kind, TableCell::Kind::Bool);
    EXPECT_EQ(Cell(f, 3, 4), QStringLiteral("Петров"));  // rich text runs joined, phonetic hint left out
}

TEST(TableFileReader, BadFilesAreRefusedWithARussianMessage)
{
    TempDir dir;
    // Each case builds a broken file. The reader must refuse it, give a message containing the
    // fragment, and return no rows.
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
        const char *expected;
    } cases[] = {
        {"text.xlsx", [](const QString &p) { WriteBytes(p, "это не книга"); }, "не является"},
        {"cut.xlsx", [](const QString &p) { WriteBytes(p, QByteArray("PK\x03\x04", 4) + QByteArray(100, 'x')); }, "повреждён"},
        {"nosheet.xlsx", [](const QString &p) { WriteZip(p, {{"docProps/app.xml", "<x/>"}}); }, "нет листа"},
        {"badxml.xlsx", [](const QString &p) { WriteZip(p, {{"xl/worksheets/sheet1.xml", SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v>")}}); }, "повреждён"},
        {"badref.xlsx", [](const QString &p) { WriteZip(p, {{"xl/worksheets/sheet1.xml", SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>")}}); },
         "нет в списке строк"},
        {"old.xls", [](const QString &p) { WriteBytes(p, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0')); }, "старом формате"},
        {"empty.csv", [](const QString &p) { WriteBytes(p, "  \n"); }, "пуст"},
        {"binary.csv", [](const QString &p) { WriteBytes(p, QByteArray("a;b\n\0\0\0", 7)); }, "ни текстом CSV"},
        {"quote.csv", [](const QString &p) { WriteBytes(p, "a;\"b\n"); }, "не закрыта"},
    };
    for (const Case &c : cases) {
        const QString path = dir.File(QString::fromLatin1(c.name));
        c.make(path);
        const TableFile f = ReadTableFile(path);
        EXPECT_FALSE(f.ok) << c.name;
        EXPECT_TRUE(f.error.contains(QString::fromUtf8(c.expected))) << c.name << ": " << f.error.toStdString();
        EXPECT_TRUE(f.rows.empty()) << c.name;
    }
}

TEST(TableFileReader, ASheetOfAMillionRowsIsRefusedAsTooLarge)
{
    TempDir dir;
    QByteArray rows;
    // 1048576 rows of one cell each, at roughly 40 bytes per row, reserved up front so the buffer
    // does not keep growing.
    rows.reserve(1048576 * 40);
    for (int r = 1; r <= 1048576; ++r) rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>1</v></c></row>";
    const QString path = dir.File("huge.xlsx");
    WriteZip(path, {{"xl/worksheets/sheet1.xml", SheetXml(rows)}});
    // The buffer is freed before reading, so the two large copies are not held at the same time.
    rows.clear();
    const TableFile f = ReadTableFile(path);
    EXPECT_FALSE(f.ok);
    EXPECT_TRUE(f.error.contains(QStringLiteral("слишком велик"))) << f.error.toStdString();
}

TEST(TableFileReader, FormulasGiveTheirKeptValueAndMergedCellsTheirFirstCell)
{
    TempDir dir;
    const QString path = dir.File("f.xlsx");
    // A1 is a text formula with a kept value, and B1 a number formula keeping 6. C1 is a formula
    // with no kept value, and D1 an error cell. A1:A4 is merged while rows 2 and 4 exist and row 3
    // does not.
    WriteZip(path, {{"xl/worksheets/sheet1.xml",
                     SheetXml("<row r=\"1\"><c r=\"A1\" t=\"str\"><f>\"Тера\"&amp;\"пия\"</f><v>Терапия</v></c><c r=\"B1\"><f>2*3</f><v>6</v></c>"
                              "<c r=\"C1\"><f>1/0</f></c><c r=\"D1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c></row>"
                              "<row r=\"2\"><c r=\"B2\"><v>7</v></c></row><row r=\"4\"><c r=\"B4\"><v>8</v></c></row>",
                              "<mergeCells count=\"1\"><mergeCell ref=\"A1:A4\"/></mergeCells>")}});
    const TableFile f = ReadTableFile(path);
    ASSERT_TRUE(f.ok) << f.error.toStdString();
    EXPECT_EQ(Cell(f, 1, 0), QStringLiteral("Терапия"));
    EXPECT_TRUE(f.rows[0].At(1).formula);
    EXPECT_EQ(Cell(f, 1, 1), QStringLiteral("6"));
    // A formula without a kept value still carries the formula flag, but its kind stays Empty.
    EXPECT_TRUE(f.rows[0].At(2).formula);
    EXPECT_EQ(f.rows[0].At(2).kind, TableCell::Kind::Empty);
    EXPECT_EQ(f.rows[0].At(3).kind, TableCell::Kind::Error);
    // the merged department reaches rows 2 to 4, row 3 made for it
    EXPECT_EQ(Cell(f, 2, 0), QStringLiteral("Терапия"));
    EXPECT_EQ(Cell(f, 3, 0), QStringLiteral("Терапия"));
    EXPECT_EQ(Cell(f, 4, 0), QStringLiteral("Терапия"));
}

TEST(TableFileReader, CsvInEitherEncodingAndWithEitherSeparator)
{
    TempDir dir;
    // Three lines. A quoted amount holds a comma, a doubled quote stands for one quote, and a
    // quoted field holds the separator itself.
    const QString text = QStringLiteral("Фамилия;Оклад\nИванов;\"12 300,50\"\n\"Пет\"\"ров\";\"a;b\"\n");
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"utf8.csv", text.toUtf8()},
        {"bom.csv", "\xEF\xBB\xBF" + text.toUtf8()},
        {"cp1251.csv", EncodeCp1251(text)},
        {"comma.csv", QString(text).replace(QLatin1Char(';'), QLatin1Char(',')).replace(QStringLiteral("\"a,b\""), QStringLiteral("\"a;b\"")).toUtf8()},
        {"comma1251.csv", EncodeCp1251(QString(text).replace(QLatin1Char(';'), QLatin1Char(',')).replace(QStringLiteral("\"a,b\""), QStringLiteral("\"a;b\"")))},
    };
    // Each case holds the same table, so the reader has to find the encoding (UTF-8 with or
    // without a BOM, or cp1251) and the separator by itself.
    for (const Case &c : cases) {
        const QString path = dir.File(QString::fromLatin1(c.name));
        WriteBytes(path, c.bytes);
        const TableFile f = ReadTableFile(path);
        ASSERT_TRUE(f.ok) << c.name << f.error.toStdString();
        ASSERT_EQ(f.rows.size(), 3u) << c.name;
        EXPECT_EQ(Cell(f, 1, 0), QStringLiteral("Фамилия")) << c.name;
        EXPECT_EQ(Cell(f, 2, 1), QStringLiteral("12 300,50")) << c.name;
        EXPECT_EQ(Cell(f, 3, 0), QStringLiteral("Пет\"ров")) << c.name;
        EXPECT_EQ(Cell(f, 3, 1), QStringLiteral("a;b")) << c.name;
    }
}

// --- the checks --------------------------------------------------------------------------------------

TEST_F(EmployeeLoad, EveryBadRowIsNamedWithItsRowAndColumn)
{
    // A row that passes every check. Each case below changes only the keys it names.
    const std::map<QString, QString> good = {{"EMP_TAB", "1"}, {"EMP_FNAME", "Иванова"}, {"DEP_ID", "01"},
                                             {"PROF_ID", "Медсестра"}, {"EMPS_QUANTRATE", "0,5"}, {"EMPS_RATE", "12 300,50"}};
    struct Case {
        const char *what;
        std::map<QString, QString> change;
        const char *expected;
    } cases[] = {
        {"salary not a number", {{"EMPS_RATE", "12 3О0"}}, "«Оклад»: \"12 3О0\" не является числом"},
        {"negative salary", {{"EMPS_RATE", "-5"}}, "«Оклад»: Сумма в поле «Оклад» не может быть отрицательной"},
        {"salary out of range", {{"EMPS_RATE", "200000000000"}}, "слишком велика"},
        {"date that does not exist", {{"EMPS_DADM", "31.02.2024"}}, "«Дата приёма»: введена дата, которой не существует"},
        {"dismissal before admission", {{"EMPS_DADM", "01.03.2024"}, {"EMPS_DDISM", "01.02.2024"}}, "Дата увольнения не может быть раньше"},
        {"zero share", {{"EMPS_QUANTRATE", "0"}}, "должен быть больше нуля"},
        {"no share", {{"EMPS_QUANTRATE", ""}}, "Введите объём работы по должности"},
        {"no surname", {{"EMP_FNAME", ""}}, "Введите фамилию"},
        {"unknown department", {{"DEP_ID", "Хирургия"}}, "«Подразделение»: \"Хирургия\" нет в справочнике подразделений"},
        {"unknown profession", {{"PROF_ID", "Дворник"}}, "\"Дворник\" нет в справочнике профессий"},
        {"unknown allowance code", {{"CODE1", "999"}, {"PERCENT1", "10"}}, "вида выплаты с кодом 999 нет в справочнике"},
        {"percentage and sum", {{"CODE1", "110"}, {"PERCENT1", "10"}, {"SUM1", "500"}}, "процент или сумму, а не то и другое"},
        {"amount without a code", {{"PERCENT1", "10"}}, "не указан код надбавки"},
        {"bad flag", {{"EMPS_STAGE", "может"}}, "нужно указать да или нет"},
        {"bad sex", {{"EMP_SEX", "X"}}, "нужно указать М или Ж"},
        {"text outside code page 1251", {{"EMP_NNAME", "Анна☺"}}, "нельзя сохранить в базе данных"},
    };
    for (const Case &c : cases) {
        std::map<QString, QString> row = good;
        for (const auto &[k, v] : c.change) row[k] = v;
        const ImportPlan plan = Prepare(CsvRow(row) + "\n");
        EXPECT_TRUE(plan.HasErrors()) << c.what;
        EXPECT_TRUE(Lines(plan).contains(QStringLiteral("строка 2, "))) << c.what << ": " << Lines(plan).toStdString();
        EXPECT_TRUE(Lines(plan).contains(QString::fromUtf8(c.expected))) << c.what << ": " << Lines(plan).toStdString();
    }
    // and the good row alone passes
    const ImportPlan plan = Prepare(CsvRow(good) + "\n");
    EXPECT_FALSE(plan.HasErrors()) << Lines(plan).toStdString();
    EXPECT_EQ(plan.newEmployees, 1);
}

TEST_F(EmployeeLoad, OneNumberForTwoPeopleIsAnErrorTwoPostsOfOnePersonAreNot)
{
    // Rows 2 and 3 share number 1. Row 3 has no surname and is a second, part-time post of the
    // same person, which is allowed. Row 4 reuses number 1 with another surname, so exactly one
    // error names row 4 and points back to row 2.
    const ImportPlan plan = Prepare(
        CsvRow({{"EMP_TAB", "1"}, {"EMP_FNAME", "Иванова"}, {"DEP_ID", "01"}, {"PROF_ID", "11"}, {"EMPS_QUANTRATE", "1"}}) + "\n" +
        CsvRow({{"EMP_TAB", "1"}, {"DEP_ID", "Аптека"}, {"PROF_ID", "Врач"}, {"EMPS_QUANTRATE", "0.25"}, {"EMPS_BASIC", "Совместитель"}}) + "\n" +
        CsvRow({{"EMP_TAB", "1"}, {"EMP_FNAME", "Петрова"}, {"DEP_ID", "01"}, {"PROF_ID", "11"}, {"EMPS_QUANTRATE", "1"}}) + "\n");
    EXPECT_EQ(plan.ErrorCount(), 1) << Lines(plan).toStdString();
    EXPECT_TRUE(Lines(plan).contains(QStringLiteral("строка 4, «Табельный номер»: табельный номер 1 уже встречается в строке 2 у другого работника")))
        << Lines(plan).toStdString();
}

TEST_F(EmployeeLoad, TheVacancyRuleWarnsAndTheWriteIsOneTransaction)
{
    // 1.5 rates of nurses in therapy, 1 held: another 1 goes over
    ImportPlan plan = Prepare(
        CsvRow({{"EMP_TAB", "1"}, {"EMP_FNAME", "Иванова"}, {"DEP_ID", "Терапия"}, {"PROF_ID", "Медсестра"}, {"EMPS_QUANTRATE", "1"},
                {"CODE1", "110"}, {"PERCENT1", "12"}}) + "\n" +
        CsvRow({{"EMP_TAB", "2"}, {"EMP_FNAME", "Попов"}, {"DEP_ID", "Хирургия"}, {"PROF_ID", "Дворник"}, {"EMPS_QUANTRATE", "1"}}) + "\n" +
        CsvRow({{"EMP_TAB", "100"}, {"EMP_FNAME", "Старова"}, {"DEP_ID", "01"}, {"PROF_ID", "11"}, {"EMPS_QUANTRATE", "0.5"}}) + "\n",
        ImportOptions{true, false, {}});
    // With these options the unknown department and profession are listed as missing instead of
    // being errors. The vacancy excess is only a warning.
    EXPECT_FALSE(plan.HasErrors()) << Lines(plan).toStdString();
    // 1.5 rates exist and 1 is held by number 100. Row 2 adds 1 rate, making 2 filled, which is
    // over the limit. Row 4 for number 100 is not counted, because that person already exists.
    EXPECT_TRUE(Lines(plan).contains(QStringLiteral("строка 2, «Доля ставки»: предупреждение: Превышение вакансий штатного расписания. "
                                                    "Всего вакансий - 1.5. Заполнено - 2")))
        << Lines(plan).toStdString();
    EXPECT_TRUE(Lines(plan).contains(QStringLiteral("табельный номер 100 (Старова) уже есть в организации")));
    EXPECT_EQ(plan.missingDepartments, QStringList{QStringLiteral("Хирургия")});
    EXPECT_EQ(plan.missingProfessions, QStringList{QStringLiteral("Дворник")});
    // Two new people (rows 2 and 3), one skipped existing person (row 4), and one allowance: code
    // 110 at 12 percent.
    EXPECT_EQ(plan.newEmployees, 2);
    EXPECT_EQ(plan.skippedEmployees, 1);
    EXPECT_EQ(plan.newAllowances, 1);

    Transaction write(db.Db(), Transaction::Kind::Write);
    const ImportResult r = WriteEmployeeImport(write, org, plan, ImportOptions{true, false, {}});
    EXPECT_EQ(r.employeesAdded, 2);
    EXPECT_EQ(r.departmentsCreated, 1);
    // The counts run in their own read transactions, so they expect the written rows to be
    // committed already. 3 means the existing employee plus the two added.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EMPLIST WHERE DEP_ID_INTERNAL = :ORG"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EMPSSTIMULATE S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID "
                    "WHERE E.DEP_ID_INTERNAL = :ORG AND S.STIM_PERCENT = 12"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :ORG AND DEP_DEF = 'Хирургия'"), 1);
}

TEST_F(EmployeeLoad, UpdatingChangesOnlyTheColumnsTheFileFills)
{
    // These options update existing personnel numbers instead of skipping them.
    ImportOptions update{false, true, {}};
    ImportPlan plan = Prepare(CsvRow({{"EMP_TAB", "100"}, {"EMP_NNAME", "Анна-Мария"}, {"DEP_ID", "01"}, {"PROF_ID", "11"},
                                      {"EMPS_RATE", "25000"}}) + "\n", update);
    ASSERT_FALSE(plan.HasErrors()) << Lines(plan).toStdString();
    EXPECT_EQ(plan.updatedEmployees, 1);
    EXPECT_EQ(plan.updatedPosts, 1);
    Transaction write(db.Db(), Transaction::Kind::Write);
    WriteEmployeeImport(write, org, plan, update);
    // The surname and sex columns were left empty, so they keep their old values. Only the first
    // name changes.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EMPLIST WHERE DEP_ID_INTERNAL = :ORG AND EMP_FNAME = 'Старова' AND EMP_NNAME = 'Анна-Мария' "
                    "AND EMP_SEX = 1"), 1);
    // The rate becomes 25000, while the share column was empty and stays 1.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID WHERE E.DEP_ID_INTERNAL = :ORG "
                    "AND S.EMPS_RATE = 25000 AND S.EMPS_QUANTRATE = 1"), 1);
}

// --- the round trip ------------------------------------------------------------------------------

namespace {
// The pay lines without the keys that differ between databases: personnel number and the amounts.
QStringList PayLines(const QString &csv)
{
    QStringList out;
    // The first line is the header and is skipped. In each line the third field is removed before
    // the first, because removing the first one first would shift the third to index 1.
    for (const QString &line : csv.split('\n', Qt::SkipEmptyParts).mid(1)) {
        QStringList f = line.split(',');
        if (f.size() < 3) continue;
        f.removeAt(2);  // STF_ID
        f.removeAt(0);  // EMPS_ID
        out << f.join(',');
    }
    // Sorted, so the order in which each database prints its pay does not matter to the
    // comparison.
    out.sort();
    return out;
}

// Copies the rows of a directory table from one database to another, keys kept.
void CopyRows(Database &from, Database &to, const QString &table, const QString &where, const std::map<QString, Value> &set = {})
{
    Transaction r(from, Transaction::Kind::Read);
    Transaction w(to, Transaction::Kind::Write);
    // Copies every column by name. The insert uses each column name as its own parameter name, so
    // both tables must have the same columns.
    Statement st(r, QStringLiteral("SELECT * FROM ") + table + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    st.Open();
    QStringList names;
    for (const ColumnInfo &c : st.Columns()) names << c.name;
    Statement ins(w, QStringLiteral("INSERT INTO %1 (%2) VALUES (:%3)").arg(table, names.join(", "), names.join(", :")));
    while (st.Fetch()) {
        // A column named in `set` takes the given value in place of the source value. This is how
        // copied rows move to the new organisation.
        for (int i = 0; i < names.size(); ++i) ins.Set(names[i], set.count(names[i]) ? set.at(names[i]) : st.Get(i));
        ins.Execute();
    }
    // Only the target is committed; the source transaction ends when this helper returns.
    w.Commit();
}
}

// Exports the organisation, loads the file into a new database made by `create` (its directories
// filled first as a new institution fills them), and compares the pay of both.
void RoundTrip(const QString &demoPath, int org, const TempDir &dir, int minimumLines)
{
    const QString date = QStringLiteral("2026-01-01");
    const QString file = dir.File("staff.xlsx");

    // Exports the organisation's staff on the fixed date to staff.xlsx.
    ToolResult r = Tool({"export-employees", demoPath, "--org", QString::number(org), "--date", date, file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // people's data: readable by its owner only
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
    // an existing file is not overwritten without --replace
    r = Tool({"export-employees", demoPath, "--org", QString::number(org), "--date", date, file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--replace")));

    // Creates a separate database whose only organisation is "Новая больница".
    const QString fresh = dir.File("new.fdb");
    r = Tool({"create", fresh, "--org", "Новая больница"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    int newOrg = 0;
    {
        // the directories a new institution fills first: professions with their groups and
        // seniority types, levels and categories, the organisation's settings
        Database src, dst;
        src.Attach(SchemaTempDb::LocalParams(demoPath));
        dst.Attach(SchemaTempDb::LocalParams(fresh));
        {
            Transaction t(dst, Transaction::Kind::Read);
            // The new organisation is the department without a parent, and its own id is its
            // DEP_ID_INTERNAL.
            newOrg = QueryValue(t, "SELECT DEP_ID_INTERNAL FROM DEPARTMENT WHERE DEP_PARENT = 0").toInt();
        }
        const std::map<QString, Value> own = {{"DEP_ID_INTERNAL", Value(newOrg)}};
        const QString ofOrg = QStringLiteral("DEP_ID_INTERNAL = %1").arg(org);
        // Global directories go first. Stages are selected through the source's seniority types of
        // the organisation, and professions are re-owned by the new organisation.
        for (const char *t : {"PKG", "QUALIFICLEVEL", "QUALIFICCAT"}) CopyRows(src, dst, t, {});
        CopyRows(src, dst, "TYPESTAGE", ofOrg, own);
        CopyRows(src, dst, "STAGE", QStringLiteral("TPS_ID IN (SELECT TPS_ID FROM TYPESTAGE WHERE %1)").arg(ofOrg));
        CopyRows(src, dst, "PROFESSION", ofOrg, own);
        Transaction r2(src, Transaction::Kind::Read);
        // Copies four organisation settings from the source's CORPORATE row onto the row of the
        // new organisation.
        Statement s(r2, "SELECT CORP_PERCENTCOUNTRY, CORP_MROT, CORP_ROUND_REDUCT, CORP_COUNTRYVACANCY FROM CORPORATE WHERE DEP_ID_INTERNAL = :ORG");
        s.Set("ORG", Value(org));
        s.Open();
        ASSERT_TRUE(s.Fetch());
        Transaction w(dst, Transaction::Kind::Write);
        ExecSql(w, "UPDATE CORPORATE SET CORP_PERCENTCOUNTRY = :P, CORP_MROT = :M, CORP_ROUND_REDUCT = :R, CORP_COUNTRYVACANCY = :V "
                   "WHERE DEP_ID_INTERNAL = :ORG",
                {{"P", s.Get(0)}, {"M", s.Get(1)}, {"R", s.Get(2)}, {"V", s.Get(3)}, {"ORG", Value(newOrg)}});
        w.Commit();
    }

    // without --create-missing the departments are errors, and nothing is written
    r = Tool({"import-employees", fresh, "--org", QString::number(newOrg), file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("нет в справочнике подразделений"))) << r.err.left(400).toStdString();
    // --check-only must pass with --create-missing before the real load is run.
    r = Tool({"import-employees", fresh, "--org", QString::number(newOrg), file, "--create-missing", "--check-only"});
    ASSERT_EQ(r.exitCode, 0) << r.err.left(2000).toStdString();
    r = Tool({"import-employees", fresh, "--org", QString::number(newOrg), file, "--create-missing"});
    ASSERT_EQ(r.exitCode, 0) << r.err.left(2000).toStdString() << r.out.left(2000).toStdString();

    // Pay on the same date in both databases. The lines are compared after PayLines has stripped
    // the fields that differ.
    const ToolResult before = Tool({"pay", demoPath, "--org", QString::number(org), "--date", date});
    const ToolResult after = Tool({"pay", fresh, "--org", QString::number(newOrg), "--date", date});
    ASSERT_EQ(before.exitCode, 0);
    ASSERT_EQ(after.exitCode, 0);
    const QStringList a = PayLines(before.out), b = PayLines(after.out);
    // Guards against two empty or tiny outputs matching each other.
    EXPECT_GT(a.size(), minimumLines);
    EXPECT_EQ(a, b);

    // loading the same file again adds nobody: every personnel number is there now
    r = Tool({"import-employees", fresh, "--org", QString::number(newOrg), file, "--create-missing"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Записано: работников 0, должностей 0"))) << r.out.right(300).toStdString();
}

TEST(EmployeeRoundTrip, ExportedDemoLoadsIntoANewDatabaseWithTheSamePay)
{
    SchemaTempDb demo(SchemaTempDb::Content::Demo);
    const int org = demo.Organisations().front();
    // The fixture's connection is detached before the tool processes open the database file.
    demo.Db().Detach();
    RoundTrip(demo.FilePath(), org, demo.Dir(), 100);
}

TEST(EmployeeRoundTrip, TheLargeOrganisationToo)
{
    TempDir dir;
    const QString large = dir.File("large.fdb");
    // The tool builds the large demo database itself; organisation 1 is used from it, and more
    // than 9000 pay lines are expected.
    const ToolResult r = Tool({"demo", large, "--size", "large"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    RoundTrip(large, 1, dir, 9000);
}
