// The preview lays a report out in the background (first page at once, the rest while the user
// reads), opens at page width and keeps the zoom the user chose in the settings file.
#include "ReportTestSupport.h"
#include "platform/SettingsFile.h"
#include "reports/engine/ReportLayout.h"
#include "reports/engine/TemplateLoader.h"
#include "reports/preview/ReportPreview.h"
#include <QComboBox>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

const char *ListXml = R"(<Report name="Список">
  <Page orientation="landscape" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
  <PageHeader height="6"><Text name="MemoPageHeader" left="0" top="0" width="277" height="5">Список, лист [Page] из [TotalPages]</Text></PageHeader>
  <MasterData name="Rows" dataSet="frxRows" height="5" outline="[frxRows.NAME]">
    <Text name="MemoRow" left="0" top="0" width="277" height="5">[frxRows.NAME]</Text>
  </MasterData>
</Report>)";

std::shared_ptr<const ReportTemplate> ListTemplate()
{
    auto loaded = ParseReportTemplate(ListXml);
    EXPECT_TRUE(loaded.error.isEmpty()) << loaded.error.toStdString();
    return std::make_shared<const ReportTemplate>(std::move(loaded.tpl));
}

void FillRows(ReportDataSet &data, int rows)
{
    auto *t = data.AddTable("frxRows", {"NAME"});
    for (int i = 1; i <= rows; ++i) t->Append({Value(QStringLiteral("Строка %1").arg(i))});
}

QString PageCountText(const ReportPreview &preview)
{
    for (QLabel *l : preview.findChildren<QLabel *>())
        if (l->text().startsWith(QStringLiteral(" из "))) return l->text();
    return {};
}

// Points every preview at a settings file of the test and back at none afterwards.
struct PreviewSettings {
    QTemporaryDir dir;
    QString path = dir.filePath("virmena.ini");
    PreviewSettings() { ReportPreview::SetSettingsFile(path); }
    ~PreviewSettings() { ReportPreview::SetSettingsFile({}); }
};

} // namespace

TEST(ReportPreview, PagesComeInTheBackgroundAndMakeTheWholeReport)
{
    const auto tpl = ListTemplate();
    ReportDataSet data;
    FillRows(data, 20000);  // some 600 pages
    const PreparedReport whole = LayoutReport(*tpl, data);
    ASSERT_GT(whole.PageCount(), 500);

    ReportPreview preview;
    preview.resize(1000, 700);
    preview.StartLayout(tpl, data);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    QElapsedTimer wait;
    wait.start();
    while (preview.PagesLaidOut() == 0 && wait.elapsed() < 10000) QTest::qWait(1);
    ASSERT_GT(preview.PagesLaidOut(), 0);
    if (!preview.LayoutFinished()) {
        // the count is not known yet: the label says so, and the page shown has no mark in it
        EXPECT_TRUE(PageCountText(preview).contains(QStringLiteral("…"))) << PageCountText(preview).toStdString();
        preview.PageView()->grab();
    }
    while (!preview.LayoutFinished() && wait.elapsed() < 30000) QTest::qWait(5);
    ASSERT_TRUE(preview.LayoutFinished());
    EXPECT_EQ(PageCountText(preview), QStringLiteral(" из %1 ").arg(whole.PageCount()));
    EXPECT_TRUE(preview.Report() == whole);
    EXPECT_EQ(preview.OutlineTree()->topLevelItemCount(), int(whole.outline.size()));

    // another page set-up lays the data out again, in the background too
    PageSetup portrait = tpl->page;
    portrait.orientation = PageOrientation::Portrait;
    preview.ApplyPageSetup(portrait);
    // the data are the preview's until its layout is done: laid out here only afterwards
    const PreparedReport &shown = preview.Report();
    LayoutOptions opt;
    opt.page = portrait;
    EXPECT_TRUE(shown == LayoutReport(*tpl, data, opt));
    EXPECT_TRUE(preview.LayoutFinished());
}

TEST(ReportPreview, ClosedWhileLayingOutItStopsAtOnce)
{
    const auto tpl = ListTemplate();
    ReportDataSet data;
    FillRows(data, 100000);
    const int row = data.Find("frxRows")->Row();
    QElapsedTimer t;
    t.start();
    {
        ReportPreview preview;
        preview.StartLayout(tpl, data);
    }
    EXPECT_LT(t.elapsed(), 2000);
    // the data are the caller's again, rows where they were
    EXPECT_EQ(data.Find("frxRows")->Row(), row);
}

TEST(ReportPreview, AnExportWaitsForTheLastPagesInTheProgressDialog)
{
    const auto tpl = ListTemplate();
    QTemporaryDir dir;
    auto visibleProgress = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QProgressDialog *>(w); d && d->isVisible()) return d;
        return static_cast<QProgressDialog *>(nullptr);
    };
    {
        // a long layout: the wait is shown with the pages done so far and can be cancelled;
        // nothing is written and the layout goes on
        ReportDataSet data;
        FillRows(data, 300000);
        ReportPreview preview;
        preview.SetProgressDelay(50);  // the dialog long before the layout can end
        preview.StartLayout(tpl, data);
        preview.show();
        QString label;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            QProgressDialog *d = visibleProgress();
            if (!d || !label.isEmpty()) return;
            label = d->labelText();
            if (auto *b = d->findChild<QPushButton *>()) b->click();
        });
        look.start(100);
        EXPECT_FALSE(preview.ExportPdf(dir.filePath("cancelled.pdf")));
        EXPECT_TRUE(label.startsWith(QStringLiteral("Разметка страниц: Список"))) << label.toStdString();
        EXPECT_TRUE(label.contains(QStringLiteral("Готово страниц: "))) << label.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath("cancelled.pdf")));
        EXPECT_FALSE(preview.LayoutFinished());
        EXPECT_GT(preview.PagesLaidOut(), 0);  // the pages kept coming in during the wait
    }
    {
        // the layout ends while the wait goes on (its last pages taken, the job gone): the export
        // goes on with the whole report
        ReportDataSet data;
        FillRows(data, 200000);
        const PreparedReport whole = LayoutReport(*tpl, data);
        ReportPreview preview;
        preview.SetProgressDelay(50);
        QStringList labels;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (QProgressDialog *d = visibleProgress()) labels << d->labelText();
        });
        look.start(20);
        preview.StartLayout(tpl, data);
        preview.show();
        const QString path = dir.filePath("whole.pdf");
        ASSERT_TRUE(preview.ExportPdf(path));
        EXPECT_TRUE(preview.LayoutFinished());
        EXPECT_EQ(preview.PagesLaidOut(), whole.PageCount());
        EXPECT_GT(QFileInfo(path).size(), 10000);
        ASSERT_FALSE(labels.isEmpty());
        EXPECT_TRUE(labels.first().startsWith(QStringLiteral("Разметка страниц: Список"))) << labels.first().toStdString();
    }
}

TEST(ReportPreview, OpensAtPageWidthAndKeepsTheZoomChosen)
{
    PreviewSettings settings;
    const auto tpl = ListTemplate();
    ReportDataSet data;
    FillRows(data, 100);
    auto open = [&](ReportPreview &p) {
        p.resize(1000, 700);
        p.StartLayout(tpl, data);
        p.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&p));
        p.WaitForLayout();
        QTest::qWait(10);
    };
    const QScrollArea *scroll = nullptr;
    {
        ReportPreview p;
        open(p);
        scroll = p.findChild<QScrollArea *>();
        ASSERT_NE(scroll, nullptr);
        // a landscape page fills the view's width, nothing to scroll sideways
        EXPECT_EQ(p.ZoomMode(), ReportPreview::ZoomFit::PageWidth);
        EXPECT_EQ(p.ZoomBox()->currentText(), "По ширине");
        EXPECT_LT(p.Zoom(), 1.0);
        EXPECT_LE(p.PageView()->width(), scroll->viewport()->width());
        EXPECT_GT(p.PageView()->width(), scroll->viewport()->width() * 0.9);
        // and keeps filling it when the window grows
        const double before = p.Zoom();
        p.resize(1200, 700);
        QTest::qWait(20);
        EXPECT_GT(p.Zoom(), before);
        EXPECT_LE(p.PageView()->width(), scroll->viewport()->width());
        // the user picks 150 %
        p.ChooseZoom(p.ZoomBox()->findText("150 %"));
        EXPECT_DOUBLE_EQ(p.Zoom(), 1.5);
        EXPECT_EQ(p.ZoomMode(), ReportPreview::ZoomFit::None);
    }
    EXPECT_EQ(SettingsFile(settings.path).ReadString("ReportPreview", "Zoom"), "150");
    {
        ReportPreview p;
        open(p);
        EXPECT_DOUBLE_EQ(p.Zoom(), 1.5);
        EXPECT_EQ(p.ZoomBox()->currentText(), "150 %");
        p.ChooseZoom(p.ZoomBox()->findText("Страница целиком"));
        EXPECT_EQ(p.ZoomMode(), ReportPreview::ZoomFit::WholePage);
    }
    {
        ReportPreview p;
        open(p);
        EXPECT_EQ(p.ZoomMode(), ReportPreview::ZoomFit::WholePage);
        const QScrollArea *s = p.findChild<QScrollArea *>();
        EXPECT_LE(p.PageView()->height(), s->viewport()->height());
    }
    // a value the program did not write opens at page width again
    SettingsFile(settings.path).WriteString("ReportPreview", "Zoom", "137");
    {
        ReportPreview p;
        open(p);
        EXPECT_EQ(p.ZoomMode(), ReportPreview::ZoomFit::PageWidth);
    }
}
