/*
 * Drives the font settings window, the help viewer with its back ends, and the about window
 * through their widgets, then checks what they produce. The font tests build a session on a
 * settings file in a temporary folder, save or cancel from the window, and then read both the file
 * and the session's font fields. The help tests swap in a back end that only logs requests, so
 * each call is judged by the command, file, context and owner it would have sent. The guide and
 * desktop back ends are run directly. The about test sends link clicks to a catcher object through
 * the desktop services URL handlers.
 */
#include "app/AboutProgram.h"
#include "app/BuildInfo.h"
#include "session/DMVirmena.h"
#include "app/FormSetupFont.h"
#include "app/HelpViewer.h"
#include "app/HelpWindow.h"
#include "fixtures/TempDb.h"
#include "platform/ProgramFile.h"
#include "platform/SettingsFile.h"
#include "ui/HelpContext.h"
#include "ui/UiTestSupport.h"
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// ---------------------------------------------------------------- fonts window

class FontWindowTest : public ::testing::Test {
protected:
    // The application object has to exist before any window below is built.
    void SetUp() override { TestApp(); }
    TempDir dir;
    // The session reads and writes a settings file inside a fresh temporary folder, so every test
    // starts with no font sections at all.
    DMVirmena dm{dir.File("virmena.ini")};
};

TEST_F(FontWindowTest, ChosenFontIsSavedAndDefaultErasesTheGroup)
{
    QFont chosen("DejaVu Serif", 14);
    chosen.setItalic(true);
    {
        // The window is scoped so it is destroyed before the settings file is read back.
        FormSetupFont f(dm);
        for (FontGroup g : {FontGroup::Table, FontGroup::Entry, FontGroup::Button})
            EXPECT_TRUE(f.DefaultBox(g)->isChecked());  // no settings yet: designed fonts
        // the font dialog's answer, as the user would give it
        f.AskFont = [&](QFont &font, QWidget *) { font = chosen; return true; };
        // A click on the sample calls AskFont instead of a real font dialog. Choosing a font also
        // clears the group's default tick.
        f.Sample(FontGroup::Table)->click();
        EXPECT_FALSE(f.DefaultBox(FontGroup::Table)->isChecked());
        EXPECT_EQ(f.Sample(FontGroup::Table)->font().family(), "DejaVu Serif");
        // Saving writes the settings file and also updates the session's Fonts, which the checks
        // below read without reloading.
        f.SaveClick();
    }
    // Only the table group was changed. The entry group keeps its default tick and has no name
    // key, and the button group stays on its default.
    SettingsFile ini = dm.Settings();
    EXPECT_FALSE(ini.ReadBool("SetupFontTable", "CB_Table", true));
    EXPECT_EQ(ini.ReadString("SetupFontTable", "Name_Table"), "DejaVu Serif");
    EXPECT_EQ(ini.ReadInteger("SetupFontTable", "Size_Table", 0), 14);
    EXPECT_EQ(ini.ReadInteger("SetupFontTable", "Style_Table", 0), 2);  // italic
    EXPECT_TRUE(ini.ReadBool("SetupFontEntry", "CB_Entry", false));
    EXPECT_FALSE(ini.ValueExists("SetupFontEntry", "Name_Entry"));
    // the session has the new fonts at once
    EXPECT_FALSE(dm.Fonts.table.useDefault);
    EXPECT_EQ(dm.Fonts.table.face, "DejaVu Serif");
    EXPECT_EQ(dm.Fonts.table.size, 14);
    EXPECT_TRUE(dm.Fonts.button.useDefault);

    // reopened: the sample shows the stored font; "По умолчанию" puts the designed one back
    {
        FormSetupFont f(dm);
        EXPECT_FALSE(f.DefaultBox(FontGroup::Table)->isChecked());
        EXPECT_EQ(f.Sample(FontGroup::Table)->font().family(), "DejaVu Serif");
        EXPECT_TRUE(f.Sample(FontGroup::Table)->font().italic());
        // Ticking the default box puts the designed font back on the sample before anything is
        // saved.
        f.DefaultBox(FontGroup::Table)->setChecked(true);
        EXPECT_EQ(f.Sample(FontGroup::Table)->font(), f.DesignedFont(FontGroup::Table));
        f.SaveClick();
    }
    // Saving a group with its default ticked erases the stored name, size and style, but writes
    // the tick itself as true.
    EXPECT_FALSE(ini.ValueExists("SetupFontTable", "Name_Table"));
    EXPECT_FALSE(ini.ValueExists("SetupFontTable", "Size_Table"));
    EXPECT_FALSE(ini.ValueExists("SetupFontTable", "Style_Table"));
    EXPECT_TRUE(ini.ReadBool("SetupFontTable", "CB_Table", false));
    EXPECT_TRUE(dm.Fonts.table.useDefault);
}

TEST_F(FontWindowTest, CancelWritesNothing)
{
    FormSetupFont f(dm);
    f.show();
    // ChooseFont sets the font without any dialog. Cancel must leave every section absent and the
    // session's button font on its default.
    f.ChooseFont(FontGroup::Button, QFont("DejaVu Serif", 20));
    f.NCancel->click();
    SettingsFile ini = dm.Settings();
    for (const char *section : {"SetupFontTable", "SetupFontEntry", "SetupFontButton"})
        EXPECT_FALSE(ini.SectionExists(section)) << section;
    EXPECT_TRUE(dm.Fonts.button.useDefault);
}

// ---------------------------------------------------------------- help

namespace {
// Appends each request to a vector owned by the test and reports success, so no help window ever
// opens.
class RecordingBackend : public HelpBackend {
public:
    explicit RecordingBackend(std::vector<HelpRequest> &log) : m_log(log) {}
    bool Show(const HelpRequest &r) override { m_log.push_back(r); return true; }
private:
    std::vector<HelpRequest> &m_log;
};
}

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // Each test gets its own viewer whose requests land in log.
        viewer.SetBackend(std::make_unique<RecordingBackend>(log));
    }
    // The full, native-separator path that a relative help file name is expected to resolve to
    // inside the program's folder.
    QString Beside(const QString &name) { return QDir::toNativeSeparators(QDir(ProgramFolder()).filePath(name)); }
    HelpViewer viewer;
    std::vector<HelpRequest> log;
};

// CanShow ignores case but looks only at the last extension, so ".chm.bak" is declined. Absolute
// names are kept as they are, apart from the separators.
TEST_F(HelpTest, FileRules)
{
    EXPECT_EQ(viewer.ApplicationHelpFile(), "help/index.htm");
    EXPECT_EQ(viewer.HelpFile(), Beside("help/index.htm"));     // a relative name lies beside the program
    EXPECT_EQ(viewer.HelpFile("virmena4.chm"), Beside("virmena4.chm"));
    EXPECT_EQ(viewer.HelpFile("/opt/help/x.chm"), QDir::toNativeSeparators("/opt/help/x.chm"));
    EXPECT_TRUE(HelpViewer::CanShow("VIRMENA4.CHM"));
    EXPECT_TRUE(HelpViewer::CanShow("a.b/virmena4.Chm"));
    EXPECT_FALSE(HelpViewer::CanShow("virmena4"));              // no extension: declined
    EXPECT_FALSE(HelpViewer::CanShow("virmena4.hlp"));
    EXPECT_FALSE(HelpViewer::CanShow("virmena4.chm.bak"));
    EXPECT_TRUE(HelpViewer::CanShow("help/index.htm"));

    // A file that CanShow declines makes ShowContext return false and send nothing, which is why
    // the log holds a single request.
    EXPECT_TRUE(viewer.ShowContext(1011, nullptr, "VIRMENA4.CHM"));
    EXPECT_FALSE(viewer.ShowContext(1011, nullptr, "virmena4.hlp"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].command, HH_HELP_CONTEXT);
    EXPECT_EQ(log[0].context, 1011);
    EXPECT_EQ(log[0].file, Beside("VIRMENA4.CHM"));
}

TEST_F(HelpTest, TopicKeywordContentsAndClose)
{
    struct Case { const char *topic; const char *shown; };
    // A topic with no extension, or with one other than htm or html in any case, gets ".htm"
    // appended, so "page.txt" becomes "page.txt.htm". The argument is the help file, then "::/",
    // then the page.
    for (const Case &c : {Case{"intro", "intro.htm"}, Case{"intro.HTML", "intro.HTML"}, Case{"a.htm", "a.htm"},
                          Case{"page.txt", "page.txt.htm"}, Case{"x.HtM", "x.HtM"}}) {
        log.clear();
        ASSERT_TRUE(viewer.ShowTopic(c.topic));
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].command, HH_DISPLAY_TOPIC);
        EXPECT_EQ(log[0].argument, Beside("help/index.htm") + "::/" + c.shown) << c.topic;
    }

    const QStringList offered = viewer.KeywordStrings("Оклад");
    EXPECT_EQ(offered, QStringList{HelpViewer::ViewerName() + ": Оклад"});
    // ChooseString picks the first entry that carries the viewer's prefix, here index 1 rather
    // than 2. If no entry has the prefix, it falls back to 0.
    EXPECT_EQ(HelpViewer::ChooseString({"Other: a", HelpViewer::ViewerName() + ": b", HelpViewer::ViewerName() + ": c"}), 1);
    EXPECT_EQ(HelpViewer::ChooseString({"Other: a", "Third: b"}), 0);
    log.clear();
    // The prefix and the spaces around the keyword are stripped. The colon inside the keyword is
    // kept.
    viewer.ShowKeywordString(HelpViewer::ViewerName() + ":   Стаж: группы  ");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].command, HH_DISPLAY_INDEX);
    EXPECT_EQ(log[0].argument, "Стаж: группы");

    log.clear();
    viewer.ShowTableOfContents();
    viewer.CloseAll();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].command, HH_DISPLAY_TOC);
    EXPECT_EQ(log[1].command, HH_CLOSE_ALL);
    // The close request names no file and no owner window.
    EXPECT_TRUE(log[1].file.isEmpty());
    EXPECT_EQ(log[1].owner, nullptr);
}

TEST_F(HelpTest, F1AsksForTheTopicOfItsWindow)
{
    HelpViewer &app = HelpViewer::Instance();
    app.SetBackend(std::make_unique<RecordingBackend>(log));
    // F1 is installed on the whole application, so the key is caught wherever the focus is.
    app.InstallHelpKey(&TestApp());
    QWidget window;
    SetHelpContext(&window, 1011);
    auto *button = new QPushButton("x", &window);
    window.show();
    button->setFocus();
    // The focused button has no number of its own. The request carries the number of the window
    // that holds it, with that window as owner.
    QTest::keyClick(button, Qt::Key_F1);
    QWidget plain;  // a window without a topic number: the contents
    plain.show();
    QTest::keyClick(&plain, Qt::Key_F1);
    // The shared instance gets a guide back end again before the checks run, so it never outlives
    // this test while still pointing at the local log.
    app.SetBackend(std::make_unique<GuideHelpBackend>());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].command, HH_HELP_CONTEXT);
    EXPECT_EQ(log[0].context, 1011);
    EXPECT_EQ(log[0].owner, &window);
    EXPECT_EQ(log[1].command, HH_DISPLAY_TOC);
}

TEST_F(HelpTest, TheGuideOpensThePageOfTheWindowOrTheContents)
{
    GuideHelpBackend backend;
    const QString contents = QDir(ProgramFolder()).filePath("help/index.htm");
    // These cases need the guide pages copied beside the test program.
    ASSERT_TRUE(QFileInfo::exists(contents)) << "the guide is copied beside the program";
    struct Case { HelpRequest request; const char *page; };
    const Case cases[] = {
        {{HH_HELP_CONTEXT, contents, {}, 1013, nullptr}, "1013.htm"},
        {{HH_HELP_CONTEXT, contents, {}, 4242, nullptr}, "index.htm"},  // no page of its own
        {{HH_DISPLAY_TOPIC, contents, contents + "::/tarif.htm", 0, nullptr}, "tarif.htm"},
        {{HH_DISPLAY_TOPIC, contents, contents + "::/../../etc/passwd", 0, nullptr}, "index.htm"},
        {{HH_DISPLAY_TOC, contents, {}, 0, nullptr}, "index.htm"},
        {{HH_DISPLAY_INDEX, contents, "Оклад", 0, nullptr}, "index.htm"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(backend.Show(c.request)) << c.page;
        ASSERT_TRUE(backend.Window());
        EXPECT_TRUE(backend.Window()->isVisible());
        EXPECT_EQ(QFileInfo(backend.Window()->CurrentPage()).fileName(), c.page);
        EXPECT_FALSE(backend.Window()->Browser()->toPlainText().isEmpty());
    }
    // every window's number has its page, and every page of the guide is reachable from the contents
    for (int topic : {1001, 1008, 1009, 1010, 1011, 1012, 1013, 1015, 1018, 1019, 1020, 1021, 1022, 1023, 1025, 1026,
                      1027, 1028, 1029, 1030, 1031, 1040})
        EXPECT_EQ(QFileInfo(GuideHelpBackend::PageFor({HH_HELP_CONTEXT, contents, {}, topic, nullptr})).fileName(),
                  QString("%1.htm").arg(topic));
    backend.Show({HH_CLOSE_ALL, {}, {}, 0, nullptr});
    // The window only goes away once pending events have run, so Settle must come before the
    // check.
    Settle();
    EXPECT_FALSE(backend.Window());
    // without the guide: nothing shown, no failure
    EXPECT_FALSE(backend.Show({HH_HELP_CONTEXT, "/nonexistent/help/index.htm", {}, 1001, nullptr}));
}

TEST_F(HelpTest, DesktopBackEndIsSilentWithoutTheFile)
{
    DesktopHelpBackend backend;
    HelpRequest r{HH_HELP_CONTEXT, "/nonexistent/virmena4.chm", {}, 1001, nullptr};
    // A missing file only makes Show return false.
    EXPECT_FALSE(backend.Show(r));  // no exception, no window, no message
}

// ---------------------------------------------------------------- about

namespace {
// Q_OBJECT makes the moc include at the end of the file necessary, so that "Open" can be called by
// name as a URL handler slot.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl &url) { urls << url; }
};
}

TEST(AboutProgramTest, TextsAndLinks)
{
    TestApp();
    AboutProgram about;
    EXPECT_EQ(about.windowTitle(), "О программе");
    EXPECT_EQ(about.LVerPrg->text(), "Версия 4.17.2");
    EXPECT_TRUE(about.LLegCop->text().startsWith("Авторские права"));
    EXPECT_EQ(about.L_Email->toolTip(), "Написать письмо");
    EXPECT_EQ(about.L_Sait->toolTip(), "Наш сайт");
    EXPECT_EQ(about.NOk->text(), QString::fromUtf8("\xD0\x9E") + "K");  // Cyrillic О, Latin K
    // The window has a fixed size.
    EXPECT_EQ(about.size(), QSize(742, 224));

    UrlCatcher catcher;
    // These handlers route link openings to the catcher instead of an outside program. They are
    // removed right after the clicks so no other test inherits them.
    QDesktopServices::setUrlHandler("mailto", &catcher, "Open");
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    QDesktopServices::setUrlHandler("http", &catcher, "Open");
    about.show();
    QTest::mouseClick(about.L_Email, Qt::LeftButton);
    QTest::mouseClick(about.L_Sait, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("mailto");
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0].scheme(), "mailto");
    // A mailto URL keeps the address in its path, so this compares it without the scheme.
    EXPECT_EQ(catcher.urls[0].path(), Maker().mailAddress);
    EXPECT_EQ(catcher.urls[1], QUrl(Maker().webAddress));
    EXPECT_TRUE(Maker().webAddress.endsWith('/'));

    // Esc presses "ОK"
    QTest::keyClick(&about, Qt::Key_Escape);
    // Escape hides the window just as the button does.
    EXPECT_FALSE(about.isVisible());
}

#include "ShellWindowsTest.moc"
