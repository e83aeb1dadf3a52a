// The card index and the employee editor on the demonstration organisation, as the user first
// sees them: the grid filled, every column title shown whole, the editor's pay figures filled in.
// With VIRMENA_SCREENSHOT_DIR set the windows are also saved there as PNG files.
#include "session/DMVirmena.h"
#include "fixtures/SchemaDb.h"
#include "personnel/BrowseEmpList.h"
#include "personnel/ModifiEmpList.h"
#include "ui/DataGrid.h"
#include "ui/GridHeader.h"
#include "ui/GridKitTestSupport.h"
#include "ui/GridModel.h"
#include "reports/preview/ReportPreview.h"
#include <QAction>
#include <QTest>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

class PersonnelScreensTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_db = new SchemaTempDb(SchemaTempDb::Content::Demo); }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    void SetUp() override
    {
        TestApp();
        dm.SwitchDatabase(s_db->FilePath());
        ASSERT_FALSE(s_db->Organisations().empty());
        dm.OrganisationKey = s_db->Organisations().front();
        dm.OrganisationName = Read("SELECT DEP_DEF FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :ORG AND DEP_PARENT = 0").toString();
        dm.LoadTariffSettings();
    }
    void TearDown() override
    {
        // a window refuses to close while its editor is open, so close until nothing is left
        // showing: no window of this test may outlive the session it refers to
        ModalDriver driver;
        for (int round = 0; round < 4; ++round) {
            bool any = false;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible()) { w->close(); any = true; }
            Settle();
            if (!any) break;
        }
    }

    Value Read(const char *sql)
    {
        Transaction r(s_db->Db(), Transaction::Kind::Read);
        return QueryValue(r, sql, {{"ORG", dm.OrganisationKey}});
    }

    static SchemaTempDb *s_db;
    TempDir dir;
    DMVirmena dm{dir.File("virmena.ini")};
};
SchemaTempDb *PersonnelScreensTest::s_db = nullptr;

}  // namespace

TEST_F(PersonnelScreensTest, CardIndexAndEmployeeEditorOfTheDemonstration)
{
    auto *browse = new BrowseEmpList(dm);
    browse->setAttribute(Qt::WA_DeleteOnClose);
    browse->resize(1200, 640);
    browse->E_Date->setDate(QDate(2026, 1, 1));
    ShowActive(browse);
    Settle();
    DataGrid *grid = browse->DBGEmpList();
    GridModel *m = grid->Model();
    EXPECT_GT(m->RowCount(), 100);  // the organisation node shows everyone
    // every word of every title fits its column
    auto *header = static_cast<GridHeader *>(grid->horizontalHeader());
    const QFontMetrics fm(header->font());
    for (int c = 0; c < m->columnCount(); ++c)
        for (const QString &word : m->Column(c).LowerTitle().split(' ', Qt::SkipEmptyParts))
            EXPECT_LE(fm.horizontalAdvance(word) + 8, grid->columnWidth(c)) << word.toStdString();
    Shoot(browse, "card-index");

    // An employee with allowances and a seniority break, in the editor.
    const int64_t emp = Read("SELECT FIRST 1 E.EMP_ID FROM EMPLIST E WHERE E.DEP_ID_INTERNAL = :ORG "
                             "AND E.EMP_DSTAGE IS NOT NULL "
                             "AND EXISTS (SELECT 1 FROM EMPSSTIMULATE S WHERE S.EMP_ID = E.EMP_ID) "
                             "AND EXISTS (SELECT 1 FROM EMPSPEC P WHERE P.EMP_ID = E.EMP_ID) ORDER BY E.EMP_TAB")
                            .toInt64();
    ASSERT_GT(emp, 0);
    ASSERT_TRUE(browse->Data().DSetEmpList.Locate({{"EMP_ID", emp}}));
    browse->NModifiClick();
    Settle();
    ModifiEmpList *ed = browse->Editor();
    ASSERT_TRUE(ed);
    EXPECT_FALSE(ed->DBEdit_FName->text().isEmpty());
    EXPECT_NE(ed->E_Itog8->text(), ModifiEmpList::DisplayMoney(Money()));
    EXPECT_NE(ed->E_Itog1->text(), ModifiEmpList::DisplayMoney(Money()));
    EXPECT_GT(ed->DBGDSetEmpsStimulate->Model()->RowCount(), 0);
    Shoot(ed, "employee-editor");
}

TEST_F(PersonnelScreensTest, ThePrintMenuPreviewsTheTarificationListAndTheCard)
{
    auto *browse = new BrowseEmpList(dm);
    browse->setAttribute(Qt::WA_DeleteOnClose);
    browse->E_Date->setDate(QDate(2026, 1, 1));
    ShowActive(browse);
    Settle();
    // the prints of this window that exist are on; the others wait, disabled
    for (const char *on : {"NCard", "NVirmenaList1", "NVirmenaList2", "NVirmenaList3", "NVirmenaList4", "NVirmenaListSvod"}) {
        auto *a = browse->findChild<QAction *>(on);
        ASSERT_TRUE(a) << on;
        EXPECT_TRUE(a->isEnabled()) << on;
    }

    auto preview = [&](const char *item) {
        QStringList texts;
        int pages = 0;
        ModalDriver driver;
        driver.Then([&](QWidget *modal) {
            if (auto *p = qobject_cast<ReportPreview *>(modal)) {
                pages = p->Report().PageCount();
                texts = p->Report().PageTexts(0);
                p->reject();
            }
        });
        browse->findChild<QAction *>(item)->trigger();
        Settle();
        for (int i = 0; i < 200 && !driver.StepsDone(); ++i) {
            QTest::qWait(10);
        }
        EXPECT_GE(pages, 1) << item;
        return texts.join('\n');
    };
    const QString list = preview("NVirmenaList3");
    EXPECT_TRUE(list.contains(dm.OrganisationName)) << list.left(300).toStdString();
    EXPECT_TRUE(list.contains("Форма № 3")) << list.left(300).toStdString();

    ASSERT_TRUE(browse->Data().DSetEmpList.Locate({{"EMP_TAB", 1}}));
    const QString card = preview("NCard");
    EXPECT_TRUE(card.contains(browse->Data().DSetEmpList.Field("EMP_FNAME").toString())) << card.left(300).toStdString();
}
