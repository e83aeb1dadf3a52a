// The print commands as the card index runs them: the menu, the preview and the spreadsheet.
#include "ReportTestSupport.h"
#include "reports/preview/ReportPreview.h"
#include "reports/tarif/print/TarifPrint.h"
#include "tariflists/TarifFixture.h"
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

TEST(TarifPrint, MenuCommandsRunTheirForms)
{
    QMenu print;
    std::vector<int> run;
    QMenu *menu = AddTarifListMenu(&print, [&](int form) { run.push_back(form); });
    EXPECT_EQ(menu->objectName(), QStringLiteral("NVirmenaList"));
    EXPECT_EQ(menu->title(), QStringLiteral("Организационно-штатные (тарификационные) списки"));
    QStringList captions;
    for (QAction *a : menu->actions()) {
        captions << a->text();
        a->trigger();
    }
    EXPECT_EQ(captions, (QStringList{"Форма №1 Руководители", "Форма №2  Служащие", "Форма №3  Мед.персонал",
                                     "Форма №4  Рабочие", "Сводная форма"}));
    EXPECT_EQ(run, (std::vector<int>{1, 2, 3, 4, 0}));
    EXPECT_NE(menu->findChild<QAction *>("NVirmenaListSvod"), nullptr);
}

TEST(TarifPrint, PreviewOrSpreadsheet)
{
    TarifFixture f;
    ReportParams p;
    p.organisationKey = f.org;
    p.organisationName = f.orgName;
    p.date = f.date;
    p.formNumber = 3;

    // without "Печать в Excel": the preview, modal, with the list's pages
    int pages = 0;
    QStringList firstPage;
    // the preview comes once the list is built (after a progress dialog on a slow machine)
    QTimer previewWatch;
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
    TarifPrintOptions preview;
    EXPECT_EQ(RunTarifList(nullptr, f.db.Db(), p, preview), QString());
    EXPECT_GE(pages, 1);
    EXPECT_TRUE(firstPage.contains(QStringLiteral("Тестовая больница")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // with it: a new workbook in the spreadsheet folder, no preview
    QTemporaryDir dir;
    TarifPrintOptions excel{true, dir.path(), false};
    const QString list = RunTarifList(nullptr, f.db.Db(), p, excel);
    // the forms and the card are named apart: the form, the employee
    EXPECT_TRUE(QFileInfo(list).fileName().startsWith(QStringLiteral("Тарификационный список, форма 3 "))) << list.toStdString();
    EXPECT_EQ(ReadXlsx(list).Text("A1"), QStringLiteral("Форма № 3"));
    p.empsId = f.a1;
    const QString card = RunTarifCard(nullptr, f.db.Db(), p, excel);
    EXPECT_EQ(ReadXlsx(card).Text("A3"), QStringLiteral("Тарификационная карточка"));
    EXPECT_TRUE(QFileInfo(card).fileName().startsWith(QStringLiteral("Тарификационная карточка, Петрова Анна Сергеевна ")))
        << card.toStdString();
    EXPECT_NE(list, RunTarifList(nullptr, f.db.Db(), p, excel));  // a second run never overwrites the first
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // a failure reaches the caller, with the cursor restored
    p.empsId = 999999;
    EXPECT_THROW(RunTarifCard(nullptr, f.db.Db(), p, excel), std::invalid_argument);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
