// The templates laid out over the hand-made organisation, the print commands of the window
// (preview or spreadsheet) and the real console program.
#include "ReportTestSupport.h"
#include "reports/ReportRegistry.h"
#include "reports/preview/ReportPreview.h"
#include "reports/staff/StaffReports.h"
#include "reports/staff/print/StaffPrint.h"
#include "staffprints/StaffFixture.h"
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Packs the fixture's organisation key, name and list date with an optional variant. An empty
// variant is passed on unchanged.
ReportParams Params(StaffFixture &f, const QString &variant = {})
{
    ReportParams p;
    p.organisationKey = f.org;
    p.organisationName = f.orgName;
    p.date = f.date;
    p.variant = variant;
    return p;
}

// Collects the text items of every page so a test can search across page breaks.
// QStringList::contains matches whole items, not substrings.
QStringList Texts(const PreparedReport &rep)
{
    QStringList texts;
    for (int p = 0; p < rep.PageCount(); ++p) texts += rep.PageTexts(p);
    return texts;
}

// Runs the console program whose path is given by the VIRMENA_DB_TOOL macro.
ToolRun Tool(const QStringList &args) { return RunProgram(QStringLiteral(VIRMENA_DB_TOOL), args); }
} // namespace

TEST(StaffTemplates, EachVariantAndListPrintsItsRows)
{
    StaffFixture f;
    struct Case {
        const char *report, *variant;
        PageOrientation orientation;
        QStringList texts;
    };
    // Total and group lines are indented by five blanks per tree level, so the padding is part of
    // the expected text.
    const QString i5(5, ' '), i10(10, ' ');
    const Case cases[] = {
        {"staff", "normal", PageOrientation::Landscape,
         {"ШТАТНОЕ РАСПИСАНИЕ", f.heading, "Оклад в соответствии с квалификационным уровнем", "01 Терапевтическое отделение",
          "Медицинская сестра", "12 000.50", "13 000.75", "24 000.99", i10 + "Итого : 01.1 Палата", i5 + "Врачи",
          "Всего по организации :", "6.50", "Председатель комиссии", "Петров П.П."}},
        {"staff", "short", PageOrientation::Portrait,
         {"ШТАТНОЕ РАСПИСАНИЕ", i5 + "Итого : 01 Терапевтическое отделение", "4.00", "6.50", "Иванов И.И."}},
        {"staff", "full", PageOrientation::Portrait,
         {"20 000.00\n21 000.00\n22 000.00\n23 000.00\n24 000.99", "12 000.50\n13 000.75",
          "130 За работу в ночное время", "1 000.00", "12.50", i10 + "Итого : 01.1 Палата", "6.50"}},
        {"staff-employees", "", PageOrientation::Portrait,
         {f.orgName, "Список сотрудников, занимающих должности в соответствии со штатным расписанием на 15.01.2026",
          "300  Медицинская сестра", "4 Половинкина Анна Ивановна", "Итого занято :", "1.50", "не занята"}},
        {"vacancies-staff", "", PageOrientation::Portrait,
         {"Список вакансий в соответствии со штатным расписанием на 15.01.2026", "02.1 Операционный блок", "Врач-хирург",
          "Итого", "6.50", "2.50", "4.00"}},
        {"vacancies-prof", "", PageOrientation::Portrait,
         {"Уборщик служебных помещений", "-0.50", "6.50", "4.00", "2.50"}},
    };
    // Each case checks the page orientation and a set of texts that must appear. These include
    // money with grouped thousands and the organisation total of 6.50.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.report) + " " + c.variant);
        const ReportParams p = Params(f, QString::fromLatin1(c.variant));
        const ReportDefinition *def = ReportRegistry::Instance().Find(QString::fromLatin1(c.report));
        ASSERT_NE(def, nullptr);
        QStringList problems;
        // problems collects template issues found during layout. Any entry fails the case, and the
        // list is printed.
        const PreparedReport rep = PrepareReport(*def, BuildReportData(*def, f.db.Db(), p), p, &problems);
        EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
        ASSERT_GE(rep.PageCount(), 1);
        EXPECT_EQ(rep.page.orientation, c.orientation);
        const QStringList texts = Texts(rep);
        for (const QString &t : c.texts) EXPECT_TRUE(texts.contains(t)) << t.toStdString();
    }
}

TEST(StaffPrint, PreviewOrSpreadsheet)
{
    StaffFixture f;
    ReportParams p = Params(f, "short");
    int pages = 0;
    QStringList firstPage;
    // the preview comes once the list is built (after a progress dialog on a slow machine)
    QTimer previewWatch;
    // The preview is a modal dialog that blocks inside RunStaffPrint. A 10 ms timer polls for it,
    // copies the page data and rejects it so the call can return; without this the test would
    // hang.
    previewWatch.setInterval(10);
    QObject::connect(&previewWatch, &QTimer::timeout, [&] {
        if (auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget())) {
            pages = preview->Report().PageCount();
            firstPage = preview->Report().PageTexts(0);
            preview->reject();
            previewWatch.stop();
        }
    });
    previewWatch.start();
    // Previewing returns an empty string, while the spreadsheet runs below return the written
    // file's path.
    EXPECT_EQ(RunStaffPrint(nullptr, f.db.Db(), p, {}), QString());
    EXPECT_GE(pages, 1);
    EXPECT_TRUE(firstPage.contains(QStringLiteral("ШТАТНОЕ РАСПИСАНИЕ")));
    EXPECT_FALSE(firstPage.contains(QString(5, ' ') + "Врачи"));  // the short variant
    // The override cursor must be cleared again once the call returns.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    QTemporaryDir dir;
    // Writes spreadsheets into the temporary directory instead of previewing. The file name starts
    // with the report's title.
    const StaffPrintOptions excel{true, dir.path(), false};
    p.variant = "full";
    const QString full = RunStaffPrint(nullptr, f.db.Db(), p, excel);
    EXPECT_TRUE(QFileInfo(full).fileName().startsWith(QStringLiteral("Штатное расписание (с доплатами) ")));
    EXPECT_EQ(ReadXlsx(full).Text("F2"), QStringLiteral("% выслуга лет"));
    const QString list = RunStaffList(nullptr, f.db.Db(), StaffListKind::VacanciesByProfession, p, excel);
    EXPECT_TRUE(QFileInfo(list).fileName().startsWith(QStringLiteral("Вакансии по профессиям ")));
    EXPECT_EQ(ReadXlsx(list).Text("A2"), QStringLiteral("Список вакансий по профессиям"));

    p.variant = "wide";
    // An unknown variant throws, and the cursor is still cleared on that path.
    EXPECT_THROW(RunStaffPrint(nullptr, f.db.Db(), p, excel), std::invalid_argument);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(StaffCommand, ReportsOfTheConsoleProgram)
{
    QTemporaryDir dir;
    QString path;
    int org = 0;
    {
        StaffFixture f;
        org = f.org;
        // The database is detached so that its file can be copied while the fixture still exists.
        // The fixture is destroyed at the end of the block, and the console program works on the
        // copy.
        f.db.Db().Detach();
        path = dir.filePath("staff.fdb");
        ASSERT_TRUE(QFile::copy(f.db.FilePath(), path));
    }
    const QString orgText = QString::number(org);
    const QString pdf = dir.filePath("staff.pdf");
    const ToolRun full = Tool({"report", "staff", path, "--org", orgText, "--variant", "full", "--pdf", pdf});
    ASSERT_EQ(full.exitCode, 0) << full.err.toStdString();
    EXPECT_FALSE(full.err.contains(QStringLiteral("Шаблон"))) << full.err.toStdString();  // no template problems
    // With "-", pdftotext writes the text to standard output, which RunTool returns.
    const QString text = RunTool("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.contains(QStringLiteral("За работу в ночное время"))) << text.toStdString();

    const QString xlsx = dir.filePath("short.xlsx");
    const ToolRun shortSheet = Tool({"report", "staff", path, "--org", orgText, "--variant", "short", "--xlsx", xlsx});
    ASSERT_EQ(shortSheet.exitCode, 0) << shortSheet.err.toStdString();
    // The short layout's first column is 70 wide, the same value the sheet tests check.
    EXPECT_NEAR(ReadXlsx(xlsx).columnWidths.value(1), 70, 1);

    const QString prof = dir.filePath("prof.xlsx");
    const ToolRun vacancies =
        Tool({"report", "vacancies-prof", path, "--org", orgText, "--date", "2026-01-15", "--xlsx", prof});
    ASSERT_EQ(vacancies.exitCode, 0) << vacancies.err.toStdString();
    // E8 holds the cleaners' free rates, so the negative −0.5 reaches the written file.
    EXPECT_EQ(ReadXlsx(prof).Text("E8").toDouble(), -0.5);
    const ToolRun employees =
        Tool({"report", "staff-employees", path, "--org", orgText, "--date", "2026-01-15", "--pdf", pdf});
    EXPECT_EQ(employees.exitCode, 0) << employees.err.toStdString();
    // The run still succeeds without --date.
    const ToolRun staffList = Tool({"report", "vacancies-staff", path, "--org", orgText, "--pdf", pdf});
    EXPECT_EQ(staffList.exitCode, 0) << staffList.err.toStdString();

    // An unknown variant ends with exit code 1 and a message on the error stream.
    const ToolRun wrong = Tool({"report", "staff", path, "--org", orgText, "--variant", "wide", "--pdf", pdf});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("Неверный вариант"))) << wrong.err.toStdString();
}
