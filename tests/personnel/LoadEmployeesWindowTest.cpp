// "Загрузка сотрудников из файла" on the demonstration organisation: a file full of mistakes is
// listed problem by problem and cannot be loaded; the list filters and saves; the template and
// the export read back in the load's own form; a good file loads once. With
// VIRMENA_SCREENSHOT_DIR set the window is saved there as a PNG file.
#include "session/DMVirmena.h"
#include "fixtures/SchemaDb.h"
#include "personnel/FormLoadEmployees.h"
#include "personnel/core/EmployeeFile.h"
#include "reports/xlsx/TableFileReader.h"
#include "ui/GridKitTestSupport.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <zip.h>

namespace {

class LoadEmployeesWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        dm.SwitchDatabase(db.FilePath());
        dm.OrganisationKey = db.Organisations().front();
        dm.LoadTariffSettings();
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        Settle();
    }
    int64_t Count(const char *sql)
    {
        Transaction r(db.Db(), Transaction::Kind::Read);
        return QueryValue(r, sql, {{"ORG", dm.OrganisationKey}}).toInt64();
    }
    static void Write(const QString &path, const QString &text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    static QString Header()
    {
        QStringList titles;
        for (const EmployeeFileColumn &c : EmployeeFileColumns()) titles << c.title;
        titles << AllowanceCodeTitle(1) << AllowancePercentTitle(1) << AllowanceSumTitle(1);
        return titles.join(';') + '\n';
    }

    SchemaTempDb db{SchemaTempDb::Content::Demo};
    TempDir dir;
    DMVirmena dm{dir.File("virmena.ini")};
};

}  // namespace

TEST_F(LoadEmployeesWindow, AFileFullOfMistakesIsListedAndNotLoaded)
{
    // columns: tab; surname; name; patronymic; sex; seniority; special; breaks; special breaks;
    // department; profession; kind; level; category; awarded; speciality; grade; share; salary;
    // 3 flags; deduction; text; admitted; dismissed; allowance code, percent, sum
    const QString path = dir.File("Сотрудники с ошибками.csv");
    Write(path, Header()
                    + "9001;Кузнецова;Ольга;;Ж;01.09.2010;;;;02 Терапевтическое отделение;311 Медицинская сестра палатная;Основная;;;;;;1;12 3О0;да;нет;нет;;;01.09.2010;;110;12;\n"
                      "9002;Морозов;Игорь;;М;31.02.2015;;;;Отделение неотложной помощи;Врач-терапевт;;;;;;;0,5;30000;да;;;;;01.03.2024;01.02.2024;999;10;\n"
                      "9001;Белова;Анна;;Ж;;;;;02 Терапевтическое отделение;Санитар;Основная;;;;;;-1;15000;;;;;;;;;;\n"
                      "9003;Волкова;;;X;;;;;02 Терапевтическое отделение;Фельдшер;Совместитель;;;;;;2;40000;может;;;;;;;210;5;700\n");
    auto *w = new FormLoadEmployees(dm);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->resize(1200, 700);
    ShowActive(w);
    w->CheckFile(path);
    Settle();
    const ImportPlan &plan = w->Plan();
    EXPECT_GE(plan.ErrorCount(), 8) << w->ShownLines().join('\n').toStdString();
    EXPECT_FALSE(w->B_Load->isEnabled());
    const QString all = w->ShownLines().join('\n');
    for (const char *expected : {"строка 2, «Оклад»: \"12 3О0\" не является числом",
                                 "строка 3, «Дата начала стажа»: введена дата, которой не существует: 31.02.2015",
                                 "строка 3, «Подразделение»: \"Отделение неотложной помощи\" нет в справочнике подразделений",
                                 "строка 3, «Надбавка 1: код»: вида выплаты с кодом 999 нет в справочнике",
                                 "строка 4, «Табельный номер»: табельный номер 9001 уже встречается в строке 2 у другого работника",
                                 "строка 5, «Пол»: \"X\": нужно указать М или Ж"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected << "\n" << all.toStdString();
    EXPECT_TRUE(w->L_Missing->isVisible());
    EXPECT_TRUE(w->L_Missing->text().contains(QStringLiteral("Отделение неотложной помощи")));

    // the row of the chosen problem is shown, its cell marked
    w->G_Problems->setCurrentCell(0, 0);
    Settle();
    EXPECT_GT(w->G_Row->columnCount(), 20);
    Shoot(w, "load-employees-mistakes");

    // only the errors about row 3
    w->CB_Kind->setCurrentIndex(1);
    w->E_Filter->setText(QStringLiteral("строка 3,"));
    Settle();
    const QStringList shown = w->ShownLines();
    ASSERT_FALSE(shown.isEmpty());
    for (const QString &l : shown) EXPECT_TRUE(l.startsWith(QStringLiteral("строка 3,"))) << l.toStdString();
    const QString saved = dir.File("problems.txt");
    ASSERT_TRUE(w->SaveProblems(saved));
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(shown.front()));
    EXPECT_FALSE(text.contains(QStringLiteral("строка 2,")));
    EXPECT_FALSE(w->LoadChecked([](const QString &) { return true; }));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EMPLIST WHERE DEP_ID_INTERNAL = :ORG AND EMP_TAB IN (9001, 9002, 9003)"), 0);
}

TEST_F(LoadEmployeesWindow, TheTemplateAndTheExportReadBackAndAGoodFileLoadsOnce)
{
    auto *w = new FormLoadEmployees(dm);
    w->setAttribute(Qt::WA_DeleteOnClose);
    ShowActive(w);

    // the template: titles on the first sheet, explanations and the directories on the second
    const QString templ = dir.File("template.xlsx");
    ASSERT_TRUE(w->SaveTemplate(templ));
    const TableFile t = ReadTableFile(templ);
    ASSERT_TRUE(t.ok) << t.error.toStdString();
    EXPECT_EQ(t.sheetName, QStringLiteral("Сотрудники"));
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0].At(0).text, QStringLiteral("Табельный номер"));
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(templ).constData(), ZIP_RDONLY, &err);
    ASSERT_TRUE(z);
    EXPECT_GE(zip_name_locate(z, "xl/worksheets/sheet2.xml", 0), 0);
    zip_close(z);
    EXPECT_EQ(QFile::permissions(templ) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    // the export of the organisation checks clean against itself: every number is there already
    const QString exported = dir.File("export.xlsx");
    ASSERT_TRUE(w->ExportEmployees(exported, QDate(2026, 1, 1)));
    w->CheckFile(exported);
    EXPECT_FALSE(w->Plan().HasErrors()) << w->ShownLines().mid(0, 5).join('\n').toStdString();
    EXPECT_EQ(w->Plan().newEmployees, 0);
    EXPECT_GT(w->Plan().skippedEmployees, 100);
    EXPECT_FALSE(w->B_Load->isEnabled());

    // a good file: one new employee with two posts and an allowance
    const QString good = dir.File("good.csv");
    Write(good, Header()
                    + "9101;Кузнецова;Ольга;Ивановна;Ж;01.09.2010;;;;02 Терапевтическое отделение;311 Медицинская сестра палатная;"
                      "Основная;;;;;;1;27093,00;да;нет;нет;;;01.09.2010;;110;12;\n"
                      "9101;;;;;;;;;04 Поликлиника;320 Медицинский регистратор;Совместитель;;;;;;0,25;20000;;;;;;01.01.2025;;;;\n");
    w->CheckFile(good);
    ASSERT_FALSE(w->Plan().HasErrors()) << w->ShownLines().join('\n').toStdString();
    EXPECT_EQ(w->Plan().newPosts, 2);
    ASSERT_TRUE(w->B_Load->isEnabled());
    ASSERT_TRUE(w->LoadChecked([](const QString &) { return true; }));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID WHERE E.DEP_ID_INTERNAL = :ORG AND E.EMP_TAB = 9101"), 2);
    EXPECT_FALSE(w->B_Load->isEnabled());
}
