// The directory windows filled with the demonstration data, as the user first sees them: every
// title fits its column (wrapped, never cut), every column is wide enough for its longest
// word of title, and texts are drawn in Cyrillic. With VIRMENA_SCREENSHOT_DIR set the windows
// are also saved there as PNG files (run under Xvfb with QT_QPA_PLATFORM=xcb for the real look).
#include "session/DMVirmena.h"
#include "directories/BrowseDepartment.h"
#include "directories/BrowseProfession.h"
#include "directories/DepartmentGridPage.h"
#include "directories/BrowseTypeStage.h"
#include "directories/SimpleDirectories.h"
#include "fixtures/SchemaDb.h"
#include "ui/DataGrid.h"
#include "ui/DeptTree.h"
#include "ui/GridHeader.h"
#include "ui/GridKitTestSupport.h"
#include "ui/ModelessEditor.h"
#include <QAction>
#include <QDir>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

class DirectoryScreensTest : public ::testing::Test {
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
        Transaction r(s_db->Db(), Transaction::Kind::Read);
        dm.OrganisationName = QueryValue(r, "SELECT DEP_DEF FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :ORG AND DEP_PARENT = 0",
                                         {{"ORG", dm.OrganisationKey}})
                                  .toString();
    }
    void TearDown() override
    {
        ModalDriver driver;
        for (QWidget *w : QApplication::topLevelWidgets()) w->close();
        Settle();
    }

    // Every column's title fits: each word of each level within its band, the bands tall enough.
    void ExpectTitlesFit(DataGrid *grid, const char *what)
    {
        auto *header = static_cast<GridHeader *>(grid->horizontalHeader());
        const QFontMetrics fm(header->font());
        GridModel *m = grid->Model();
        for (int c = 0; c < m->columnCount(); ++c) {
            const GridColumn &col = m->Column(c);
            for (const QString &word : col.LowerTitle().split(' ', Qt::SkipEmptyParts))
                EXPECT_LE(fm.horizontalAdvance(word) + 8, grid->columnWidth(c)) << what << ": " << word.toStdString();
            if (!col.UpperTitle().isEmpty()) {
                int span = 0;
                for (int d = 0; d < m->columnCount(); ++d)
                    if (m->Column(d).UpperTitle() == col.UpperTitle()) span += grid->columnWidth(d);
                for (const QString &word : col.UpperTitle().split(' ', Qt::SkipEmptyParts))
                    EXPECT_LE(fm.horizontalAdvance(word) + 8, span) << what << ": " << word.toStdString();
            }
            // the wrapped title needs no more lines than the header gives it
            const QRect need = fm.boundingRect(QRect(0, 0, grid->columnWidth(c) - 8, 1000), Qt::TextWordWrap, col.LowerTitle());
            EXPECT_LE(need.height(), header->TitleHeight()) << what << ": " << col.title.toStdString();
        }
    }

    template <class W>
    W *Open(int width, int height) { return OpenWindow<W>(dm, QSize(width, height)); }

    // A window as it opens by itself, at the size it chooses.
    template <class W>
    W *OpenAsIs() { return OpenWindow<W>(dm); }

    // Every command of the tool bar in sight (no "»"), and every column of the grid unless the
    // window already takes the screen's whole width.
    static void ExpectEverythingInSight(QWidget *w, DataGrid *grid, const char *what)
    {
        for (QToolBar *bar : w->findChildren<QToolBar *>()) {
            auto *more = bar->findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button"));
            ASSERT_TRUE(more) << what;
            EXPECT_FALSE(more->isVisible()) << what << ": commands behind the overflow button at " << w->width() << " px";
        }
        const int screen = w->screen()->availableGeometry().width();
        if (w->frameGeometry().width() < screen) {
            EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0) << what << ": columns out of sight at " << w->width() << " px";
        }
    }

    static SchemaTempDb *s_db;
    TempDir dir;
    DMVirmena dm{dir.File("virmena.ini")};
};
SchemaTempDb *DirectoryScreensTest::s_db = nullptr;

}  // namespace

TEST_F(DirectoryScreensTest, DepartmentDirectoryBothPages)
{
    auto *w = Open<BrowseDepartment>(720, 600);
    EXPECT_GT(w->TVDepartment()->Lines().size(), 5u);
    // a long name is shown whole in the tree
    for (const auto &line : w->TVDepartment()->Lines()) {
        EXPECT_FALSE(line.text.isEmpty());
        EXPECT_TRUE(line.text.contains(QRegularExpression("[А-Яа-яЁё]"))) << line.text.toStdString();
    }
    Shoot(w, "department-tree");
    w->Pages()->setCurrentIndex(1);
    Settle();
    ExpectTitlesFit(w->Page2()->DBGDep(), "departments");
    Shoot(w, "department-grid");
}

TEST_F(DirectoryScreensTest, ProfessionsListAndEditor)
{
    auto *w = Open<BrowseProfession>(960, 560);
    EXPECT_GT(w->DSetProfession().RecordCount(), 40);
    ExpectTitlesFit(w->DBGProfession(), "professions");
    // every profession of the demonstration has its group and list looked up
    GridModel *m = w->DBGProfession()->Model();
    for (int r = 0; r < m->RowCount(); ++r) {
        EXPECT_FALSE(m->TextAt(r, 2).isEmpty()) << r;
        EXPECT_FALSE(m->TextAt(r, 3).isEmpty()) << r;
    }
    Shoot(w, "professions");
    w->DBGProfession()->GoTo(3, 0);
    w->Command("NModifi")->trigger();
    Settle();
    QWidget *editor = EditorOf(w);
    ASSERT_TRUE(editor);
    ShowActive(editor);
    Shoot(editor, "profession-editor");
}

TEST_F(DirectoryScreensTest, PaymentKindsAndSeniority)
{
    auto *stim = OpenAsIs<BrowseStimulate>();
    ExpectEverythingInSight(stim, stim->Grid(), "payment kinds");
    ExpectTitlesFit(stim->Grid(), "payment kinds");
    Shoot(stim, "payment-kinds");
    auto *types = Open<BrowseTypeStage>(520, 560);
    types->DBGTypeStage()->GoTo(1, 0);  // a type with groups
    ExpectTitlesFit(types->DBGTypeStage(), "seniority types");
    ExpectTitlesFit(types->DBGStage(), "seniority groups");
    EXPECT_GT(types->DSetStage().RecordCount(), 0);
    Shoot(types, "seniority-types-and-groups");
    auto *groups = Open<BrowseStage>(560, 420);
    groups->ChooseType(1);
    EXPECT_GT(groups->DSetStage().RecordCount(), 0);
    Shoot(groups, "seniority-groups");
    auto *pkg = OpenAsIs<BrowsePKG>();
    ExpectEverythingInSight(pkg, pkg->Grid(), "groups");
    ExpectTitlesFit(pkg->Grid(), "groups");
    Shoot(pkg, "qualification-groups");
}

TEST_F(DirectoryScreensTest, DirectoriesOpenWideEnoughForTheirCommandsAndColumns)
{
    auto check = [this](auto *w, const char *what) {
        ExpectEverythingInSight(w, w->Grid(), what);
        w->close();
        Settle();
    };
    check(OpenAsIs<BrowsePKG>(), "groups");
    check(OpenAsIs<BrowseQualificLevel>(), "levels");
    check(OpenAsIs<BrowseQualificCat>(), "categories");
    check(OpenAsIs<BrowseETKS>(), "grades");
    check(OpenAsIs<BrowseCategory>(), "category");
    check(OpenAsIs<BrowseGradeCoeff>(), "coefficients");
    check(OpenAsIs<BrowseCommission>(), "commission");
    check(OpenAsIs<BrowseStimulate>(), "payment kinds");
    auto *prof = OpenAsIs<BrowseProfession>();
    ExpectEverythingInSight(prof, prof->DBGProfession(), "professions");
    prof->close();
    Settle();

    // a size the user left wins over the fitted one, columns as he left them too
    SettingsFile ini(dm.SettingsFileName);
    ini.WriteInteger("BrowsePKG", "Width", 560);
    ini.WriteInteger("BrowsePKG", "Height", 360);
    ini.WriteString("BrowsePKG", "Columns.DBGPKG", "50,70");
    auto *pkg = OpenAsIs<BrowsePKG>();
    EXPECT_EQ(pkg->width(), 560);
    EXPECT_EQ(pkg->Grid()->columnWidth(0), 50);
    EXPECT_EQ(pkg->Grid()->columnWidth(1), 70);
}
