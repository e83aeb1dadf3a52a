// The preview of the summary tarification list of the large demonstration organisation: from the
// command (the list's data built from the database) to the first page painted in the window,
// then to every page laid out, and the longest time the window's event loop waited meanwhile.
// Measured as the program does it now (the layout in the background) and as it did before (the
// whole report laid out before the window opened). The window is offscreen. Not a test.
//   preview_bench [DATABASE]   (without one, a database with the demonstration data is made)
//   preview_bench DATABASE --show [--org KEY]   opens the preview of that list and waits, to look at it
#include "db/Database.h"
#include "reports/ReportRegistry.h"
#include "reports/engine/ReportLayout.h"
#include "reports/engine/TemplateLoader.h"
#include "reports/preview/ReportPreview.h"
#include "schema/DatabaseSchema.h"
#include "schema/DemoData.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// Notes when the page view has painted a page.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(ReportPreview &p) : m_preview(p) { p.PageView()->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && m_preview.PagesLaidOut() > 0) m_pending = true;
        return false;
    }

public:
    // true once a paint of a page has finished
    bool Check()
    {
        if (m_pending) painted = true;
        return painted;
    }

private:
    ReportPreview &m_preview;
    bool m_pending = false;
};

struct Run {
    double data = 0, firstPage = 0, allPages = 0, longestWait = 0;
    int pages = 0;
};

Run Measure(Database &db, int org, bool background)
{
    const ReportDefinition *def = ReportRegistry::Instance().Find("tarif");
    ReportParams params;
    params.organisationKey = org;
    params.date = QDate(DemoFacts::ReferenceYear, DemoFacts::ReferenceMonth, DemoFacts::ReferenceDay);
    params.formNumber = 0;

    Run r;
    QElapsedTimer t;
    t.start();
    const ReportDataSet data = BuildReportData(*def, db, params);
    r.data = t.nsecsElapsed() / 1e6;
    TemplateLoadResult loaded = LoadReportTemplate(ReportTemplatePath(def->templateName));
    auto tpl = std::make_shared<const ReportTemplate>(std::move(loaded.tpl));

    std::unique_ptr<ReportPreview> preview;
    if (background) {
        preview = std::make_unique<ReportPreview>();
        preview->StartLayout(tpl, data);
    } else {
        preview = std::make_unique<ReportPreview>(LayoutReport(*tpl, data));
    }
    PaintWatch watch(*preview);
    // the event loop's pulse: how long it was kept from answering while pages were laid out
    QElapsedTimer pulse;
    pulse.start();
    double longest = 0;
    QTimer beat;
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, pulse.nsecsElapsed() / 1e6);
        pulse.restart();
    });
    beat.start();
    preview->show();
    while (!watch.Check()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    r.firstPage = t.nsecsElapsed() / 1e6;
    pulse.restart();
    longest = 0;
    while (!preview->LayoutFinished()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    r.allPages = t.nsecsElapsed() / 1e6;
    r.longestWait = longest;
    r.pages = preview->PagesLaidOut();
    beat.stop();
    return r;
}

void Print(const char *what, const Run &r)
{
    std::printf("  %s\n", what);
    std::printf("    list data built from the database   %8.0f ms\n", r.data);
    std::printf("    first page painted (from the start)  %8.0f ms\n", r.firstPage);
    std::printf("    all %4d pages laid out              %8.0f ms\n", r.pages, r.allPages);
    std::printf("    longest wait of the event loop after the first page %6.0f ms\n", r.longestWait);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QTemporaryDir dir;
    QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    Database db;
    ConnectionParams cp;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("bench.fdb"));
        std::printf("creating the demonstration databases...\n");
        cp.databaseName = path;
        db.Create(cp);
        CreateDatabaseSchema(db);
        GenerateDemoData(db, DemoSize::Demo);
        GenerateDemoData(db, DemoSize::Large);
    } else {
        cp.databaseName = path;
        db.Attach(cp);
    }
    int org = 0, assignments = 0;
    {
        Transaction tr(db, Transaction::Kind::Read);
        // the organisation with the most assignments: the large one
        Statement st(tr, "SELECT E.DEP_ID_INTERNAL, COUNT(*) FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID "
                         "GROUP BY E.DEP_ID_INTERNAL ORDER BY 2 DESC");
        st.Open();
        if (st.Fetch()) {
            org = st.Get(0).toInt();
            assignments = st.Get(1).toInt();
        }
    }
    const QStringList args = app.arguments();
    if (args.contains("--show")) {
        const int at = int(args.indexOf("--org"));
        if (at > 0 && at + 1 < args.size()) org = args[at + 1].toInt();
        const ReportDefinition *def = ReportRegistry::Instance().Find("tarif");
        ReportParams params;
        params.organisationKey = org;
        params.date = QDate(DemoFacts::ReferenceYear, DemoFacts::ReferenceMonth, DemoFacts::ReferenceDay);
        const ReportDataSet data = BuildReportData(*def, db, params);
        ShowReportPreview(nullptr, def->templateName, data);
        return 0;
    }
    std::printf("summary tarification list, organisation %d with %d assignments\n", org, assignments);
    Measure(db, org, true);  // warms the caches: fonts, templates, the database's pages
    for (int i = 0; i < 2; ++i) {
        Print("before: the whole report laid out, then the window", Measure(db, org, false));
        Print("now: the first page at once, the rest in the background", Measure(db, org, true));
    }
    db.Detach();
    return 0;
}
