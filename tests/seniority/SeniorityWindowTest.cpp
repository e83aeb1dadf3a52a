// The four prints from the card index as the user runs them, offscreen: the menu items enabled,
// the period window with its checks, a filter typed in the grid narrowing "Список по фильтру" only.
#include "session/DMVirmena.h"
#include "personnel/BrowseEmpList.h"
#include "personnel/FormPeriod.h"
#include "reports/preview/ReportPreview.h"
#include "seniority/SeniorityFixture.h"
#include "ui/DataGrid.h"
#include "ui/DeptTree.h"
#include "ui/FilterRow.h"
#include "ui/GridModel.h"
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {
// Three rounds let widgets deleted with deleteLater and the events they post in turn finish before
// the next check.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Runs `step` on the first modal window it accepts (returns true for); polls until then.
void WhenModal(std::function<bool(QWidget *)> step)
{
    // Modal windows block in their own event loop, so a timer polls from inside that loop. The
    // timer is unparented and frees itself with deleteLater once a step accepts a window.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        QWidget *w = QApplication::activeModalWidget();
        // A modal window that is not shown yet is skipped, and the poll repeats.
        if (!w || !w->isVisible()) return;
        timer->stop();
        // A step that declines (e.g. a different dialog is on top) restarts polling for a later
        // modal window.
        if (!step(w)) {
            timer->start();
            return;
        }
        timer->deleteLater();
    });
    timer->start();
}

// The texts of the preview's first page, then the preview closed.
void CapturePreview(QString &texts)
{
    WhenModal([&texts](QWidget *w) {
        auto *preview = qobject_cast<ReportPreview *>(w);
        if (!preview) return false;
        texts = preview->Report().PageTexts(0).join('\n');
        // Closing is queued so that reject runs after this timer slot returns to the preview's
        // event loop.
        QTimer::singleShot(0, preview, [preview] { preview->reject(); });
        return true;
    });
}

class SeniorityWindow : public ::testing::Test {
protected:
    SeniorityFixture f;
    QTemporaryDir dir;
    std::unique_ptr<DMVirmena> dm;
    BrowseEmpList *browse = nullptr;

    void SetUp() override
    {
        // The settings file is kept in the temporary directory.
        dm = std::make_unique<DMVirmena>(dir.filePath("virmena.ini"));
        dm->SwitchDatabase(f.db.FilePath());
        dm->OrganisationKey = f.org;
        dm->OrganisationName = f.orgName;
        dm->LoadTariffSettings();
        browse = new BrowseEmpList(*dm);
        // close() in TearDown then deletes the window. Settle runs that deletion before dm, which
        // the window was built on, is reset.
        browse->setAttribute(Qt::WA_DeleteOnClose);
        browse->E_Date->setDate(f.date);
        browse->show();
        Settle();
    }
    void TearDown() override
    {
        browse->close();
        Settle();
        dm.reset();
    }
    // The capture is armed before the click because the click blocks until the modal preview is
    // closed.
    QString Print(const char *item)
    {
        QString texts;
        CapturePreview(texts);
        browse->NPrintItemClick(QString::fromLatin1(item));
        Settle();
        // The print command must restore any busy cursor it set, including when the preview was
        // closed.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        return texts;
    }
};
} // namespace

TEST_F(SeniorityWindow, MenuItemsListsAndAFilterTypedInTheGrid)
{
    for (const char *item : {"NStage", "NNextGroup", "NList", "NListFiltr"}) {
        QAction *a = browse->PMPrint->findChild<QAction *>(QString::fromLatin1(item));
        ASSERT_NE(a, nullptr) << item;
        EXPECT_TRUE(a->isEnabled()) << item;
    }
    EXPECT_FALSE(browse->CBExcel->isChecked());

    const QString stage = Print("NStage");
    EXPECT_TRUE(stage.contains("Выслуга лет по состоянию на 15.01.2026 г.")) << stage.toStdString();
    EXPECT_TRUE(stage.contains("Список 1"));
    EXPECT_FALSE(stage.contains("Список 2"));

    // Selecting d1 limits the grid to that branch before the filter is typed.
    browse->TVDep()->SelectKey(Value(f.d1));
    Settle();
    DataGrid *grid = browse->DBGEmpList();
    grid->Filter()->SetText(grid->Model()->GridColumnOf("EMP_FNAME"), QStringLiteral("Зайцев"));
    ASSERT_TRUE(grid->ApplyFilterNow());
    Settle();
    // Зайцев has two posts in d1, his nurse job and his head physician job.
    ASSERT_EQ(grid->Model()->rowCount(), 2);

    const QString filtered = Print("NListFiltr");
    EXPECT_TRUE(filtered.contains("Медицинская сестра (Основная)")) << filtered.toStdString();
    EXPECT_TRUE(filtered.contains("Главный врач (Совместитель)"));
    EXPECT_FALSE(filtered.contains("Ильина"));

    // the filter does not limit the list by post, which takes the whole branch
    const QString byPost = Print("NList");
    EXPECT_TRUE(byPost.contains("Стажевая больница (01 Терапевтическое отделение)")) << byPost.toStdString();
    EXPECT_TRUE(byPost.contains("Список сотрудников по состоянию на 15.01.2026"));
    for (const char *name : {"Ильина", "Дмитриева", "Антонова"}) EXPECT_TRUE(byPost.contains(name)) << name;
    EXPECT_FALSE(byPost.contains("Егоров"));
}

// "Введите дату" for an emptied field, dates up to 2100, the period kept in the session; a
// cancelled window prints nothing.
TEST_F(SeniorityWindow, PeriodWindowAndTheNextGroupList)
{
    QStringList messages;
    QString texts;
    // The message-box watcher is armed inside this step because NExecuteClick opens the box
    // modally and blocks.
    WhenModal([&](QWidget *w) {
        auto *form = qobject_cast<FormPeriod *>(w);
        if (!form) return false;
        EXPECT_EQ(form->windowTitle(), "За период");
        // The begin field opens on today's date, not the fixture's period.
        EXPECT_EQ(form->E_DateBegin->date(), QDate::currentDate());
        EXPECT_EQ(form->E_DateEnd->maximumDate(), QDate(2100, 12, 31));
        EXPECT_EQ(form->E_DateEnd->calendarWidget()->windowTitle(), "Выбор даты");
        form->E_DateEnd->setDate(QDate(2100, 12, 31));
        EXPECT_EQ(FormPeriod::FieldDate(form->E_DateEnd), QDate(2100, 12, 31));
        FormPeriod::ClearField(form->E_DateBegin);
        WhenModal([&](QWidget *box) {
            auto *m = qobject_cast<QMessageBox *>(box);
            if (!m) return false;
            messages << m->text();
            QTimer::singleShot(0, m, [m] { m->accept(); });
            return true;
        });
        // The emptied begin date is refused with one message, and the period window stays open.
        form->NExecuteClick();  // refused: the window stays
        EXPECT_TRUE(form->isVisible());
        form->E_DateBegin->setDate(f.periodBegin);
        form->E_DateEnd->setDate(f.periodEnd);
        // The preview opens modally from NExecuteClick, so it is watched for first.
        CapturePreview(texts);
        form->NExecuteClick();
        return true;
    });
    browse->NPrintItemClick("NNextGroup");
    Settle();
    EXPECT_EQ(messages, QStringList{"Введите дату"});
    EXPECT_EQ(dm->PeriodBegin, f.periodBegin);
    EXPECT_EQ(dm->PeriodEnd, f.periodEnd);
    EXPECT_TRUE(texts.contains("за период с 01.01.2026 по 31.12.2026")) << texts.toStdString();
    EXPECT_TRUE(texts.contains("Егоров Егор Егорович"));
    EXPECT_TRUE(texts.contains("Лебедева Лидия Львовна"));
    EXPECT_FALSE(texts.contains("Ильина"));

    // cancelled: no preview, nothing else shown
    bool cancelled = false;
    WhenModal([&](QWidget *w) {
        auto *form = qobject_cast<FormPeriod *>(w);
        if (!form) return false;
        cancelled = true;
        // Cancel is clicked through a queued call so it runs inside the period window's own loop.
        QTimer::singleShot(0, form, [form] { form->NCancel->click(); });
        return true;
    });
    browse->NPrintItemClick("NNextGroup");
    Settle();
    EXPECT_TRUE(cancelled);
    // No preview or message box is left open after the cancel.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
