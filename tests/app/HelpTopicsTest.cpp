// F1 in every window of the menu (and in the editors they open) asks for a topic whose page is
// about that window: the page's title, or one of its section headings, names the window's caption.
#include "app/HelpWindow.h"
#include "app/MainVirmena.h"
#include "app/ShellTestDb.h"
#include "app/WinSelectDep.h"
#include "bulk/BulkCommands.h"
#include "directories/DirectoryCommands.h"
#include "directories/FormCorporate.h"
#include "maintenance/MaintenanceCommands.h"
#include "personnel/ModifiEmpList.h"
#include "personnel/ModifiEmpsSpec.h"
#include "personnel/FormPeriod.h"
#include "app/NewConnect.h"
#include "ui/MessageBoxes.h"
#include "personnel/PersonnelCommands.h"
#include "platform/HelpBackend.h"
#include "platform/ProgramFile.h"
#include "reports/preview/ReportPreview.h"
#include "session/DMVirmena.h"
#include "staff/BrowseStaff.h"
#include "ui/CommandTable.h"
#include "ui/HelpContext.h"
#include "ui/UiTestSupport.h"
#include "ui/WindowRegistry.h"
#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTabWidget>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

namespace {

struct Seen {
    QString window;   // object name
    QString caption;  // window title
    int topic = 0;
};

// A text as a user reads it: no accelerator marks, no shortcut after a tab, no colon after a label.
QString Plain(QString text)
{
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.remove(QLatin1Char('&'));
    text = text.simplified();
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text.trimmed();
}

// Every command, button, label, group, tab and menu text a window shows, and its caption.
void CollectTexts(QWidget *w, QSet<QString> &texts)
{
    texts << Plain(w->windowTitle());
    for (QAction *a : w->findChildren<QAction *>()) texts << Plain(a->text());
    for (QAction *a : w->actions()) texts << Plain(a->text());
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) texts << Plain(b->text());
    for (QLabel *l : w->findChildren<QLabel *>()) texts << Plain(l->text());
    for (QGroupBox *g : w->findChildren<QGroupBox *>()) texts << Plain(g->title());
    for (QMenu *m : w->findChildren<QMenu *>()) texts << Plain(m->title());
    for (QComboBox *c : w->findChildren<QComboBox *>())
        for (int i = 0; i < c->count(); ++i) texts << Plain(c->itemText(i));
    // the grids' column titles, both levels
    for (QAbstractItemView *v : w->findChildren<QAbstractItemView *>()) {
        if (!v->model()) continue;
        for (int c = 0; c < v->model()->columnCount(); ++c)
            for (const QString &part : v->model()->headerData(c, Qt::Horizontal).toString().split('|')) texts << Plain(part);
    }
    // a window with pages shows other buttons on each page
    for (QTabWidget *t : w->findChildren<QTabWidget *>()) {
        const int was = t->currentIndex();
        for (int i = 0; i < t->count(); ++i) {
            texts << Plain(t->tabText(i));
            t->setCurrentIndex(i);
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) texts << Plain(b->text());
        }
        t->setCurrentIndex(was);
    }
}

// The title and the section headings of a page of the guide.
QStringList PageHeadings(int topic)
{
    const QString contents = QDir(ProgramFolder()).filePath("help/index.htm");
    const QString page = GuideHelpBackend::PageFor({HH_HELP_CONTEXT, contents, {}, topic, nullptr});
    QFile f(page);
    if (QFileInfo(page).fileName() != QString("%1.htm").arg(topic) || !f.open(QIODevice::ReadOnly)) return {};
    const QString html = QString::fromUtf8(f.readAll());
    QStringList out;
    static const QRegularExpression heading(QStringLiteral("<(title|h1|h2)>(.*?)</\\1>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    for (auto it = heading.globalMatch(html); it.hasNext();) {
        QString text = it.next().captured(2);
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        out << text.simplified();
    }
    return out;
}

bool PageNames(const QStringList &headings, const QString &caption)
{
    for (const QString &h : headings)
        if (h == caption || h.contains("«" + caption + "»")) return true;
    return false;
}

class HelpTopics : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterShellCommands();
        RegisterFormCorporate();
        RegisterDirectoryCommands();
        RegisterPersonnelCommands();
        RegisterBrowseStaff();
        RegisterBulkCommands();
        RegisterMaintenanceCommands();
        dm.SwitchDatabase(db.FilePath());
        main.SetTerminate([] {});
        ModalDriver login;
        login.Then([](QWidget *w) {
            auto *select = qobject_cast<WinSelectDep *>(w);
            ASSERT_TRUE(select);
            select->DB_Dep->setCurrentIndex(select->DB_Dep->findData(10));  // no password
            select->LoginClick();
        });
        main.RunShowHandler();
    }
    void TearDown() override
    {
        // the other tests of this program expect the windows' commands unregistered
        for (const MainVirmena::MenuCommand &c : MainVirmena::Commands()) CommandTable::Instance().Unregister(c.name);
        Settle();
    }
    QApplication &app = TestApp();
    ShellTestDb db;
    TempDir dir;
    DMVirmena dm{dir.File("virmena.ini")};
    MainVirmena main{dir.File("virmena.ini")};
};

TEST_F(HelpTopics, EveryWindowsTopicOpensThePageAboutIt)
{
    ASSERT_EQ(dm.OrganisationKey, 1);
    std::vector<Seen> seen;
    QSet<QString> texts;
    CollectTexts(&main, texts);
    auto record = [&](QWidget *w) {
        seen.push_back({w->objectName(), w->windowTitle(), HelpContextOf(w)});
        CollectTexts(w, texts);
    };
    for (const MainVirmena::MenuCommand &c : MainVirmena::Commands()) {
        if (c.kind == MainVirmena::Kind::Action || !CommandTable::Instance().Has(c.name)) continue;
        ModalDriver driver;
        driver.Then([&](QWidget *modal) {
            record(modal);
            modal->close();
        });
        main.RunCommand(c.name);
        Settle();
        if (c.kind == MainVirmena::Kind::Single) {
            QWidget *w = WindowRegistry::Instance().Find(c.opens);
            EXPECT_TRUE(w) << c.name.toStdString() << " opened no window";
            if (!w) continue;
            record(w);
            w->close();
            Settle();
        }
    }
    // the editors the card index opens
    {
        ModifiEmpList editor(dm, 0, 0, QDate(2026, 1, 1));
        record(&editor);
        ModifiEmpsSpec breaks(dm, 0);
        record(&breaks);
        // the connection dialog is the main window's own ("Путь доступа к базе")
        NewConnect connection(dm);
        record(&connection);
        FormPeriod period(dm);
        record(&period);
    }

    // windows without a page of their own say so here; all others must carry a topic
    // the tree-grid page of the departments is captioned with the organisation's name
    const QStringList captionFree = {"BrowseDep"};
    const QStringList withoutTopic = {"BrowseCategory", "BrowseGradeCoeff", "AboutProgram", "FormLoadStimulate", "FormPeriod",
                                      "BrowseStage", "BrowseDep"};
    ASSERT_GT(seen.size(), 20u);
    for (const Seen &s : seen) {
        SCOPED_TRACE(s.window.toStdString() + " «" + s.caption.toStdString() + "»");
        if (s.topic == 0) {
            EXPECT_TRUE(withoutTopic.contains(s.window)) << "no help topic";
            continue;
        }
        const QStringList headings = PageHeadings(s.topic);
        ASSERT_FALSE(headings.isEmpty()) << "no page " << s.topic;
        if (!captionFree.contains(s.window)) {
            EXPECT_TRUE(PageNames(headings, s.caption)) << "topic " << s.topic << " opens «" << headings.front().toStdString() << "»";
        }
    }

    // Every name the guide quotes («...») is a text the program shows: a command, a button, a
    // field, a window. The preview and the long-work and message boxes are opened here too.
    {
        ReportPreview preview;
        CollectTexts(&preview, texts);
    }
    texts << ApplicationTitle();      // the program's name, the caption of its messages
    texts << "Изменение данных о работнике";  // the employee editor's caption in change mode
    texts << "Отмена";                // the long-work window's button (ui/LongWork)
    texts << "Показать подробности";  // the message box's details button (Qt's own, translated)
    QStringList missing;
    for (const QFileInfo &page : QDir(QDir(ProgramFolder()).filePath("help")).entryInfoList({"*.htm"}, QDir::Files)) {
        QFile f(page.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString html = QString::fromUtf8(f.readAll());
        html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        // a name the guide calls a command: after "кнопка", "команда", "пункт", "меню", "флажок",
        // "вкладка", "окно" or "нажмите" (names of a file's columns and the like are not checked)
        static const QRegularExpression quoted(
            QStringLiteral("(?:кнопк\\w*|команд\\w*|пункт\\w*|меню|флаж\\w*|вкладк\\w*|окн\\w*|нажмите|нажать)"
                           "\\s+«([^»]*)»"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        for (auto it = quoted.globalMatch(html); it.hasNext();) {
            const QString q = Plain(it.next().captured(1));
            if (q.isEmpty() || q == "%" || q == "..." || texts.contains(q)) continue;
            missing << page.fileName() + ": «" + q + "»";
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join("\n").toStdString();
}

}  // namespace
