// The parameters window of the payroll fund and the two items of the card index's print menu.
#include "session/DMVirmena.h"
#include "fund/FondFixture.h"
#include "personnel/BrowseEmpList.h"
#include "personnel/FormFondPay.h"
#include "platform/SettingsFile.h"
#include "reports/preview/ReportPreview.h"
#include "reports/tarif/print/TarifPrint.h"
#include "reports/fund/FondReports.h"
#include "ui/DeptTree.h"
#include "ui/UiTestSupport.h"
#include <QAction>
#include <QDateEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class FondWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        dm.SwitchDatabase(f.db.FilePath());
        dm.OrganisationKey = f.org;
        dm.OrganisationName = f.orgName;
        dm.LoadTariffSettings();
    }
    void TearDown() override
    {
        ModalDriver driver;
        for (QWidget *w : QApplication::topLevelWidgets()) w->close();
        Settle();
    }

    FondFixture f;
    TempDir dir;
    DMVirmena dm{dir.File("virmena.ini")};
};
} // namespace

// Defaults: next year and 10 %; a year outside 2000..2100 is pulled to the nearer bound (the
// current budget years can be chosen); the percentage confirmed is kept for the next run.
TEST_F(FondWindowTest, YearBoundsAndTheKeptPercentage)
{
    {
        FormFondPay form(dm);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Фонд оплаты труда"));
        EXPECT_EQ(form.E_Year->value(), QDate::currentDate().year() + 1);
        EXPECT_EQ(form.E_Percent->text(), QStringLiteral("10"));
        EXPECT_EQ(form.E_Year->minimum(), 2000);
        EXPECT_EQ(form.E_Year->maximum(), 2100);
        // typed as the user does, then Enter
        form.show();
        for (auto [typed, expected] : std::initializer_list<std::pair<const char *, int>>{{"2150", 2100}, {"1990", 2000}, {"2035", 2035}}) {
            form.E_Year->setFocus();
            form.E_Year->selectAll();
            QTest::keyClicks(form.E_Year, QString::fromLatin1(typed));
            QTest::keyClick(form.E_Year, Qt::Key_Return);
            EXPECT_EQ(form.E_Year->value(), expected) << typed;
            EXPECT_EQ(form.focusWidget(), form.E_Percent) << typed;  // Enter moved on
        }
        form.E_Percent->setText(QStringLiteral("7,5"));
        form.NOkClick();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    EXPECT_EQ(dm.FundYear, 2035);
    EXPECT_DOUBLE_EQ(dm.FundIncreasePercent, 7.5);
    EXPECT_EQ(SettingsFile(dm.SettingsFileName).ReadString("FormFondPay", "Percent"), QStringLiteral("7.5"));

    FormFondPay again(dm);
    EXPECT_EQ(again.E_Percent->text(), QStringLiteral("7.5"));
    EXPECT_EQ(again.E_Year->value(), QDate::currentDate().year() + 1);  // the year is not kept
    // not a number: refused with a message, nothing stored
    ModalDriver driver;
    driver.ThenMessage();
    again.E_Percent->setText(QStringLiteral("десять"));
    again.NOkClick();
    Settle();
    EXPECT_EQ(driver.messages, QStringList{QStringLiteral("Процент увеличения фонда должен быть числом")});
    EXPECT_NE(again.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dm.FundIncreasePercent, 7.5);
}

// The print menu: both items are on; the fund asks its parameters (cancelling does nothing),
// then shows the preview of the selected department's branch; the fund by post shows the
// preview of the card index's date.
TEST_F(FondWindowTest, CardIndexItemsShowTheirPreviews)
{
    auto *browse = new BrowseEmpList(dm);
    browse->setAttribute(Qt::WA_DeleteOnClose);
    browse->E_Date->setDate(QDate(2027, 2, 1));
    browse->show();
    Settle();
    for (const char *on : {"NFondWage", "NFondWageProf"}) {
        auto *a = browse->findChild<QAction *>(on);
        ASSERT_TRUE(a) << on;
        EXPECT_TRUE(a->isEnabled()) << on;
    }

    auto run = [&](const char *item, std::function<void(QWidget *)> form) {
        QString text;
        ModalDriver driver;
        if (form) driver.Then(form);
        driver.Then([&](QWidget *modal) {
            if (auto *p = qobject_cast<ReportPreview *>(modal)) {
                text = p->Report().PageTexts(0).join('\n');
                p->reject();
            }
        });
        browse->findChild<QAction *>(item)->trigger();
        for (int i = 0; i < 300 && !driver.StepsDone(); ++i) QTest::qWait(10);
        Settle();
        return text;
    };

    dm.FundYear = 0;
    run("NFondWage", [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    EXPECT_EQ(dm.FundYear, 0);  // cancelled: nothing else happened

    browse->TVDep()->SelectKey(f.d2);
    Settle();
    const QString fund = run("NFondWage", [](QWidget *w) {
        auto *form = qobject_cast<FormFondPay *>(w);
        ASSERT_TRUE(form);
        form->E_Year->setValue(2027);
        form->NOk->click();
    });
    EXPECT_TRUE(fund.contains(QStringLiteral("Расчет фонда оплаты труда на 2027 год"))) << fund.toStdString();
    EXPECT_TRUE(fund.contains(QStringLiteral("Тестовая больница (02 Хозяйственная служба)"))) << fund.toStdString();
    EXPECT_FALSE(fund.contains(QStringLiteral("Врачи")));

    const QString prof = run("NFondWageProf", nullptr);
    EXPECT_TRUE(prof.contains(QStringLiteral("по состоянию на 01.02.2027 г."))) << prof.toStdString();
    EXPECT_TRUE(prof.contains(QStringLiteral("Врачи")));
}

// With "Печать в Excel" the same reports go to a spreadsheet file instead of the preview.
TEST_F(FondWindowTest, ExcelWritesTheSpreadsheet)
{
    QTemporaryDir out;
    TarifPrintOptions options;
    options.excel = true;
    options.sheetFolder = out.path();
    options.openSheet = false;
    ReportParams p;
    p.organisationKey = f.org;
    p.fundYear = 2027;
    const QString path = RunReportPrint(nullptr, dm.DBVirmena, "fund", FondFileBaseName(2027), p, options);
    EXPECT_TRUE(path.startsWith(out.path()));
    EXPECT_TRUE(path.contains(QStringLiteral("Фонд оплаты труда 2027")));
    EXPECT_TRUE(QFileInfo(path).size() > 0);
}
