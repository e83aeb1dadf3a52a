/*
 * Shows a prepared report page by page in a dialog and lets the user print it, export it to PDF,
 * save or open prepared files, search its texts, edit a text in place and jump through its
 * outline. ReportPreview owns the PreparedReport. While a LayoutJob runs, each notice from it
 * makes the window's thread take the pages laid out so far. Any action that needs the whole report
 * waits for the job first. ReportPageView paints only the current page and converts between
 * millimetres on the page and widget pixels through the preview's zoom. The zoom box choice is
 * kept in a settings file named once through SetSettingsFile.
 */
#include "reports/preview/ReportPreview.h"
#include "reports/preview/FileDelivery.h"
#include "ui/LongWork.h"
#include "platform/SettingsFile.h"
#include "reports/engine/LayoutJob.h"
#include "reports/engine/PageRenderer.h"
#include "reports/engine/ReportExpression.h"
#include "reports/engine/ReportLayout.h"
#include "reports/engine/TemplateLoader.h"
#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QScreen>
#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr double PageGap = 12;  // pixels of grey around the page
const char *PreparedFilter = "Подготовленный отчет (*.vrp)";
const char *SettingsSection = "ReportPreview";
const char *ZoomKey = "Zoom";
// the zoom box: scales in per cent, then the two fit modes
constexpr int Scales[] = {25, 50, 75, 100, 150, 200, 300};
// These are the indices of the two fit entries, which come right after the seven scales in the
// zoom box, so they have to follow the length of Scales.
constexpr int PageWidthEntry = 7, WholePageEntry = 8;

// Set through ReportPreview::SetSettingsFile and shared by every preview; while it is empty the
// zoom is neither read nor stored.
QString &PreviewSettingsFile()
{
    static QString path;
    return path;
}

// The zoom box entry kept in the settings file: "width", "page" or a scale in per cent.
int StoredZoomEntry()
{
    if (PreviewSettingsFile().isEmpty()) return PageWidthEntry;
    try {
        // The value is trimmed and lower-cased, so " Page " counts as page. "width" has no branch
        // of its own: it fails toInt and falls through to the page-width default, as does a
        // percentage that is not in Scales, such as 80.
        const QString v = SettingsFile(PreviewSettingsFile()).ReadString(SettingsSection, ZoomKey).trimmed().toLower();
        if (v == u"page") return WholePageEntry;
        bool ok = false;
        const int percent = v.toInt(&ok);
        for (int i = 0; ok && i < int(std::size(Scales)); ++i)
            if (Scales[i] == percent) return i;
    } catch (const std::exception &) {
    }
    return PageWidthEntry;
}

void StoreZoomEntry(int index)
{
    if (PreviewSettingsFile().isEmpty()) return;
    // index has to be an entry of the zoom box, since any index other than the two fit entries
    // reads Scales directly; ChooseZoom checks the range before calling.
    const QString v = index == PageWidthEntry   ? QStringLiteral("width")
                      : index == WholePageEntry ? QStringLiteral("page")
                                                : QString::number(Scales[index]);
    try {
        SettingsFile(PreviewSettingsFile()).WriteString(SettingsSection, ZoomKey, v);
    } catch (const std::exception &) {
        // an unwritable settings file costs only the remembered zoom
    }
}

// True when any text object on the page contains the total-pages mark.
bool HasPageCountMark(const PreparedPage &page)
{
    const QChar mark(TotalPagesMark);
    return std::any_of(page.objects.begin(), page.objects.end(), [&](const PreparedObject &o) { return o.text.contains(mark); });
}
} // namespace

// ---- page view ----------------------------------------------------------------------------

ReportPageView::ReportPageView(ReportPreview *preview) : QWidget(preview), m_preview(preview)
{
    // The dark role fills the area around the white sheet, giving the grey border around the page.
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
}

double ReportPageView::PixelsPerMm() const
{
    // Zoom 1.0 shows the page at its physical size for the widget's logical DPI: at 96 dpi that is
    // 96 / 25.4 ≈ 3.78 pixels per mm.
    return m_preview->m_zoom * logicalDpiX() / 25.4;
}

QSize ReportPageView::sizeHint() const
{
    const auto &r = m_preview->m_report;
    // The page setup's size is used until the current page exists, so the view has a size while
    // the first pages are still being laid out.
    double w = r.page.PageWidth(), h = r.page.PageHeight();
    if (m_preview->m_page < r.PageCount()) {
        w = r.pages[size_t(m_preview->m_page)].width;
        h = r.pages[size_t(m_preview->m_page)].height;
    }
    // For example, a 210 × 297 mm page at zoom 1 and 96 dpi gives about 817 × 1146 pixels,
    // including the 12-pixel gap on each side.
    return QSize(int(w * PixelsPerMm() + 2 * PageGap), int(h * PixelsPerMm() + 2 * PageGap));
}

QPointF ReportPageView::ToWidget(QPointF mm) const
{
    // The page is centred when the widget is wider than the page; otherwise it keeps a PageGap
    // border on the left. For example, a widget 1000 px wide with a 794 px page gives (1000 - 794)
    // / 2 = 103.
    double originX = std::max(PageGap, (width() - (sizeHint().width() - 2 * PageGap)) / 2.0);
    return QPointF(originX + mm.x() * PixelsPerMm(), PageGap + mm.y() * PixelsPerMm());
}

QPointF ReportPageView::ToPage(QPointF widget) const
{
    QPointF origin = ToWidget(QPointF(0, 0));
    // The inverse of ToWidget, used to turn a double-click position into millimetres on the page.
    return (widget - origin) / PixelsPerMm();
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    const auto &r = m_preview->m_report;
    if (m_preview->m_page >= r.PageCount()) return;
    const auto &pg = r.pages[size_t(m_preview->m_page)];
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QPointF origin = ToWidget(QPointF(0, 0));
    QRectF paper(origin, QSizeF(pg.width * PixelsPerMm(), pg.height * PixelsPerMm()));
    // A translucent black copy of the sheet, offset by 3 px and drawn first, shows as a shadow on
    // the right and bottom of the white sheet.
    p.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 80));
    p.fillRect(paper, Qt::white);
    p.translate(origin);
    // PageRenderer draws in DotsPerMm units; this scale maps them to screen pixels at the current
    // zoom.
    double s = PixelsPerMm() / DotsPerMm;
    p.scale(s, s);
    // Only the found object on the page being shown is highlighted; -1 means none.
    int highlight = m_preview->m_found.page == m_preview->m_page ? m_preview->m_found.object : -1;
    if (m_preview->m_job && HasPageCountMark(pg)) {
        // the page count is not known yet
        PreparedReport one;
        // A one-page copy with the report's styles lets the mark be replaced by an ellipsis
        // without changing the report itself.
        one.styles = r.styles;
        one.pages.push_back(pg);
        for (auto &o : one.pages.front().objects) o.text.replace(QChar(TotalPagesMark), QStringLiteral("…"));
        PageRenderer(one).Render(p, 0, highlight);
        return;
    }
    PageRenderer(r).Render(p, m_preview->m_page, highlight);
}

void ReportPageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The click position is in widget pixels and is turned into millimetres on the current page.
    m_preview->EditObjectAt(ToPage(event->position()));
}

// ---- preview window -----------------------------------------------------------------------

ReportPreview::ReportPreview(PreparedReport report, QWidget *parent)
    : QDialog(parent), m_report(std::move(report)), m_printer(QPrinter::HighResolution)
{
    Build();
}

ReportPreview::ReportPreview(QWidget *parent) : QDialog(parent), m_printer(QPrinter::HighResolution)
{
    // This constructor starts with an empty report, which StartLayout or OpenPrepared fills later.
    Build();
}

void ReportPreview::SetSettingsFile(const QString &path)
{
    // Sets the one static path shared by all previews; Build reads the zoom from it, so it has to
    // be set before a preview is constructed.
    PreviewSettingsFile() = path;
}

void ReportPreview::Build()
{
    setWindowTitle(m_report.DisplayTitle().isEmpty() ? QStringLiteral("Предварительный просмотр")
                                                     : QStringLiteral("Предварительный просмотр - ") + m_report.DisplayTitle());
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // Wide enough for the whole tool bar and a landscape page; never larger than the screen.
    QSize size(1240, 760);
    // For example, an available screen of 1280 × 720 bounds the window to 1240 × 660.
    if (const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
    resize(size);

    auto *bar = new QToolBar(this);
    bar->addAction(QStringLiteral("Печать"), QKeySequence::Print, this, &ReportPreview::OnPrint);
    bar->addAction(QStringLiteral("Параметры страницы"), this, &ReportPreview::OnPageSetup);
    bar->addAction(QStringLiteral("Экспорт в PDF"), this, &ReportPreview::OnExportPdf);
    bar->addAction(QStringLiteral("Открыть"), QKeySequence::Open, this, &ReportPreview::OnOpen);
    bar->addAction(QStringLiteral("Сохранить"), QKeySequence::Save, this, &ReportPreview::OnSave);
    bar->addSeparator();
    m_outlineAction = bar->addAction(QStringLiteral("Структура"));
    m_outlineAction->setCheckable(true);
    m_outlineAction->setToolTip(QStringLiteral("Показать или скрыть структуру отчета"));
    bar->addSeparator();
    // The page buttons pass unclamped numbers and ShowPage clamps them, so < on the first page
    // stays there, and >| on an empty report passes -1, which ShowPage ignores.
    bar->addAction(QStringLiteral("|<"), this, [this] { ShowPage(0); })->setToolTip(QStringLiteral("Первая страница"));
    bar->addAction(QStringLiteral("<"), QKeySequence(Qt::Key_PageUp), this, [this] { ShowPage(m_page - 1); })
        ->setToolTip(QStringLiteral("Предыдущая страница"));
    m_pageSpin = new QSpinBox(bar);
    m_pageSpin->setMinimum(1);
    bar->addWidget(m_pageSpin);
    m_pageCount = new QLabel(bar);
    bar->addWidget(m_pageCount);
    bar->addAction(QStringLiteral(">"), QKeySequence(Qt::Key_PageDown), this, [this] { ShowPage(m_page + 1); })
        ->setToolTip(QStringLiteral("Следующая страница"));
    bar->addAction(QStringLiteral(">|"), this, [this] { ShowPage(m_report.PageCount() - 1); })
        ->setToolTip(QStringLiteral("Последняя страница"));
    bar->addSeparator();
    m_zoomBox = new QComboBox(bar);
    // Each scale entry carries its factor, for example 150 % as 1.5. The fit entries carry -1 and
    // -2, which never reach SetZoom because ChooseZoom handles their indices first.
    for (int z : Scales) m_zoomBox->addItem(QString::number(z) + " %", z / 100.0);
    m_zoomBox->addItem(QStringLiteral("По ширине"), -1.0);
    m_zoomBox->addItem(QStringLiteral("Страница целиком"), -2.0);
    bar->addWidget(m_zoomBox);
    bar->addSeparator();
    m_findEdit = new QLineEdit(bar);
    m_findEdit->setPlaceholderText(QStringLiteral("Найти"));
    m_findEdit->setMaximumWidth(180);
    bar->addWidget(m_findEdit);
    bar->addAction(QStringLiteral("Найти"), QKeySequence(Qt::Key_F3), this, &ReportPreview::OnFind);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Закрыть"), this, &QDialog::accept);

    m_view = new ReportPageView(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_view);
    // The area is not resizable: the view takes its own size from the zoom in UpdatePageControls,
    // and the scroll area scrolls it.
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    m_outlineTree = new QTreeWidget(this);
    m_outlineTree->setHeaderLabel(QStringLiteral("Структура"));
    m_outlineTree->setColumnCount(1);
    m_outlineTree->setUniformRowHeights(true);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_outlineTree);
    splitter->addWidget(m_scroll);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({250, 650});
    splitter->setChildrenCollapsible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_status->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(m_status);
    ShowWarnings();

    // The spin box counts from 1 and m_page from 0; a value equal to the page already shown does
    // nothing.
    connect(m_pageSpin, &QSpinBox::valueChanged, this, [this](int v) { if (v - 1 != m_page) ShowPage(v - 1); });
    connect(m_zoomBox, &QComboBox::activated, this, &ReportPreview::ChooseZoom);
    // the fit modes follow the size of the view
    m_scroll->viewport()->installEventFilter(this);
    connect(m_findEdit, &QLineEdit::returnPressed, this, &ReportPreview::OnFind);
    connect(m_outlineAction, &QAction::toggled, m_outlineTree, &QWidget::setVisible);
    auto showItem = [this](QTreeWidgetItem *item) {
        // Each item carries its outline index in UserRole, which FillOutline sets.
        if (item) ShowOutlineEntry(item->data(0, Qt::UserRole).toInt());
    };
    connect(m_outlineTree, &QTreeWidget::itemClicked, this, showItem);
    connect(m_outlineTree, &QTreeWidget::itemActivated, this, showItem);
    ApplyPrinterLayout();
    FillOutline();
    // the zoom the user chose last time; page width the first time (a landscape list fits)
    const int zoomEntry = StoredZoomEntry();
    m_zoomBox->setCurrentIndex(zoomEntry);
    // Entries 0 to 6 are fixed scales; for example, entry 4 gives a zoom of 1.5.
    if (zoomEntry == PageWidthEntry) m_fit = ZoomFit::PageWidth;
    else if (zoomEntry == WholePageEntry) m_fit = ZoomFit::WholePage;
    else {
        m_fit = ZoomFit::None;
        m_zoom = Scales[zoomEntry] / 100.0;
    }
    // The fit is computed once the zoom mode is known, and UpdatePageControls then sizes the view
    // for it.
    ApplyFit();
    UpdatePageControls();
}

void ReportPreview::StartLayout(std::shared_ptr<const ReportTemplate> tpl, const ReportDataSet &data, LayoutOptions options)
{
    m_job.reset();
    m_tpl = std::move(tpl);
    // Only the address of data is kept, so the caller's data set has to outlive the preview for as
    // long as the job or a later page setup can use it.
    m_data = &data;
    m_layoutOptions = options;
    m_report = PreparedReport();
    m_found = {};
    m_page = 0;
    QPointer<ReportPreview> self(this);
    // self is a QPointer, so a notice that is still queued after the window is destroyed finds
    // null and does nothing.
    auto pagesWaiting = [self] {
        // on the layout's thread: only a notice to the window's thread
        QMetaObject::invokeMethod(self.data(), [self] { if (self) self->TakeLaidOutPages(); }, Qt::QueuedConnection);
    };
    m_job = std::make_unique<LayoutJob>(m_tpl, data, std::move(options), pagesWaiting);
    // Name, title and page setup come from the job at once, so the title bar and printer layout
    // are right before any page arrives.
    m_report.name = m_job->Name();
    m_report.title = m_tpl->title;
    m_report.page = m_job->Page();
    setWindowTitle(m_report.DisplayTitle().isEmpty() ? QStringLiteral("Предварительный просмотр")
                                                     : QStringLiteral("Предварительный просмотр - ") + m_report.DisplayTitle());
    ApplyPrinterLayout();
    FillOutline();
    ShowWarnings();
    ApplyFit();
    UpdatePageControls();
    // Pages that are already done are taken at once, so a quickly laid-out first page shows
    // without waiting for the first notice.
    TakeLaidOutPages();
}

void ReportPreview::TakeLaidOutPages()
{
    if (!m_job) return;
    const int before = m_report.PageCount();
    // Take adds the pages ready so far to m_report and returns true once the layout has finished;
    // only then is the job dropped and the outline and warnings refreshed.
    const bool done = m_job->Take(m_report);
    if (done) {
        m_job.reset();
        FillOutline();
        ShowWarnings();
    }
    if (done || m_report.PageCount() != before) {
        // the page shown changes only when it was not there yet or its page count came in
        UpdatePageControls(done || before <= m_page);
    }
}

void ReportPreview::WaitForLayout()
{
    if (!m_job) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Blocks the window's thread until the job ends, then takes the remaining pages with the wait
    // cursor still showing.
    m_job->Wait();
    TakeLaidOutPages();
    QApplication::restoreOverrideCursor();
}

bool ReportPreview::WaitForLayoutShown()
{
    if (!m_job) return true;
    // Polled here rather than waited for on a worker thread: taking the last pages ends the job
    // (TakeLaidOutPages drops it), which a thread still waiting on the job must not see.
    const LayoutJob *job = m_job.get();
    WaitShown(this, QStringLiteral("Разметка страниц: %1").arg(m_report.DisplayTitle()), [this, job](LongWorkProgress &p) {
        // A new StartLayout during the wait replaces the job, and the wait then ends.
        if (m_job.get() != job) return true;
        TakeLaidOutPages();
        if (!m_job) return true;
        p.SetText(QStringLiteral("Готово страниц: %1").arg(m_report.PageCount()));
        // Returning false keeps the wait going, with the count of pages done so far shown.
        return false;
    }, m_progressDelay);
    // True only when no job remains, meaning the layout was completed and taken; callers then give
    // up their action.
    return !m_job;
}

const PreparedReport &ReportPreview::Report() const
{
    // The const getter still waits for the layout, changing m_pages through const_cast, so the
    // report it returns holds every page.
    const_cast<ReportPreview *>(this)->WaitForLayout();
    return m_report;
}

void ReportPreview::AddWarnings(const QStringList &warnings)
{
    // Load warnings are kept apart from the report's own warnings, because StartLayout and
    // OpenPrepared replace m_report but not these.
    m_loadWarnings += warnings;
    ShowWarnings();
}

QString ReportPreview::WarningText() const
{
    return m_status->isHidden() ? QString() : m_status->text();
}

void ReportPreview::ShowWarnings()
{
    QStringList all = m_loadWarnings;
    // A warning found in both lists is shown once.
    for (const QString &w : m_report.warnings)
        if (!all.contains(w)) all << w;
    // a template that names what the report lacks gives pages with parts missing: say so plainly
    m_status->setText(all.isEmpty() ? QString()
                                    : QStringLiteral("Шаблон отчёта с ошибками, на страницах может не хватать данных: ")
                                          + all.join("; "));
    m_status->setStyleSheet(QStringLiteral("color: #b00000"));
    // With no warnings the status line is hidden, and WarningText then returns an empty string.
    m_status->setVisible(!all.isEmpty());
}

void ReportPreview::FillOutline()
{
    m_outlineTree->clear();
    std::vector<QTreeWidgetItem *> &items = m_outlineItems;
    items.clear();
    items.reserve(m_report.outline.size());
    for (size_t i = 0; i < m_report.outline.size(); ++i) {
        const auto &e = m_report.outline[i];
        // A parent has to come earlier in the list; a negative parent index, or one not built yet,
        // makes the entry a top-level item.
        QTreeWidgetItem *item = e.parent >= 0 && size_t(e.parent) < items.size()
                                    ? new QTreeWidgetItem(items[size_t(e.parent)])
                                    : new QTreeWidgetItem(m_outlineTree);
        item->setText(0, e.text);
        item->setToolTip(0, QStringLiteral("%1 (стр. %2)").arg(e.text).arg(e.page + 1));
        item->setData(0, Qt::UserRole, int(i));
        items.push_back(item);
    }
    m_outlineTree->expandToDepth(0);
    // a flat list needs no room for the branch marks
    m_outlineTree->setRootIsDecorated(std::any_of(m_report.outline.begin(), m_report.outline.end(),
                                                  [](const OutlineEntry &e) { return e.parent >= 0; }));
    const bool any = !m_report.outline.empty();
    m_outlineAction->setEnabled(any);
    // Whenever the report has entries, the outline shows and its button is ticked; with none, the
    // button is disabled and the tree hidden.
    m_outlineAction->setChecked(any);
    m_outlineTree->setVisible(any);
}

void ReportPreview::ShowOutlineEntry(int index)
{
    if (index < 0 || size_t(index) >= m_report.outline.size()) return;
    const auto &e = m_report.outline[size_t(index)];
    ShowPage(e.page);
    // a little of what stands above the heading stays in sight
    const int y = int(m_view->ToWidget(QPointF(0, std::max(0.0, e.y - 3))).y());
    m_scroll->verticalScrollBar()->setValue(y);
    // Selecting the item here keeps the tree in step when the jump comes from code rather than a
    // click.
    if (size_t(index) < m_outlineItems.size()) m_outlineTree->setCurrentItem(m_outlineItems[size_t(index)]);
}

int ReportPreview::CurrentOutlineEntry() const
{
    QTreeWidgetItem *item = m_outlineTree->currentItem();
    // Returns -1 when no item is current.
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

// Highlights the heading under which a place of a page lies: the last one printed before it.
void ReportPreview::HighlightOutline(int page, double y)
{
    const auto &outline = m_report.outline;
    int found = -1;
    for (size_t i = 0; i < outline.size(); ++i) {
        const auto &e = outline[i];
        // The outline is taken to be ordered by page and then by y. The 0.01 mm tolerance still
        // counts a heading as before the place when it is at that exact y: a heading at y 40 on
        // the same page counts for y 39.995.
        if (e.page > page || (e.page == page && e.y > y + 0.01)) break;
        found = int(i);
    }
    // When no heading comes before the place, the selection is cleared.
    if (found < 0 || size_t(found) >= m_outlineItems.size()) {
        m_outlineTree->setCurrentItem(nullptr);
        return;
    }
    QTreeWidgetItem *item = m_outlineItems[size_t(found)];
    // Parents are expanded so the item can be scrolled to even when it sits under a collapsed
    // branch.
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent()) p->setExpanded(true);
    m_outlineTree->setCurrentItem(item);
    m_outlineTree->scrollToItem(item);
}

int ReportPreview::ScrollY() const
{
    return m_scroll->verticalScrollBar()->value();
}

ReportPreview::~ReportPreview()
{
    m_job.reset();  // stops the layout before the window goes
}

void ReportPreview::ApplyPrinterLayout()
{
    const auto &pg = m_report.page;
    // The printer gets the report's paper size, orientation and margins in millimetres, so the
    // print and page setup dialogs start from what the layout used.
    m_printer.setPageSize(QPageSize(QSizeF(pg.paperWidth, pg.paperHeight), QPageSize::Millimeter));
    m_printer.setPageOrientation(pg.orientation == PageOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    m_printer.setPageMargins(QMarginsF(pg.marginLeft, pg.marginTop, pg.marginRight, pg.marginBottom), QPageLayout::Millimeter);
}

void ReportPreview::UpdatePageControls(bool repaint)
{
    int n = m_report.PageCount();
    // Signals are blocked so that setting the value does not call ShowPage back through
    // valueChanged.
    m_pageSpin->blockSignals(true);
    // The maximum stays at least 1, so the spin box keeps a valid range while there are no pages.
    m_pageSpin->setMaximum(std::max(1, n));
    m_pageSpin->setValue(m_page + 1);
    m_pageSpin->setEnabled(n > 0);
    m_pageSpin->blockSignals(false);
    // while pages are still being laid out their count is not known yet
    m_pageCount->setText(m_job ? QStringLiteral(" из %1… ").arg(n) : QStringLiteral(" из %1 ").arg(n));
    // Resizing the view to its hint is what makes a new zoom or page size show in the scroll area.
    m_view->resize(m_view->sizeHint());
    if (repaint) m_view->update();
}

void ReportPreview::ShowPage(int page)
{
    // With no pages nothing changes; this also covers the -1 that the last-page button gives on an
    // empty report.
    if (m_report.PageCount() == 0) return;
    m_page = std::clamp(page, 0, m_report.PageCount() - 1);
    UpdatePageControls();
    m_scroll->verticalScrollBar()->setValue(0);
    // the heading of the page shown: its first own heading, else the one it continues
    double y = 0;
    for (const auto &e : m_report.outline)
        if (e.page == m_page) { y = e.y; break; }
        else if (e.page > m_page) break;
    HighlightOutline(m_page, y);
}

void ReportPreview::SetZoom(double zoom)
{
    // A zoom chosen by hand leaves the fit modes, so later resizes no longer change it.
    m_fit = ZoomFit::None;
    ApplyZoom(zoom);
}

void ReportPreview::ApplyZoom(double zoom)
{
    // The zoom is kept between 10 % and 500 %. A change under 1e-9 is ignored, so repeated resize
    // events do not resize the view for nothing.
    zoom = std::clamp(zoom, 0.1, 5.0);
    if (std::abs(zoom - m_zoom) < 1e-9) return;
    m_zoom = zoom;
    UpdatePageControls();
}

void ReportPreview::ChooseZoom(int index)
{
    if (index < 0 || index >= m_zoomBox->count()) return;
    m_zoomBox->setCurrentIndex(index);
    // The choice is stored even when it equals the current one.
    StoreZoomEntry(index);
    if (index == PageWidthEntry || index == WholePageEntry) {
        m_fit = index == PageWidthEntry ? ZoomFit::PageWidth : ZoomFit::WholePage;
        ApplyFit();
        return;
    }
    SetZoom(m_zoomBox->itemData(index).toDouble());
}

void ReportPreview::ApplyFit()
{
    if (m_fit == ZoomFit::None) return;
    const auto &pg = m_report.page;
    // Pixels per mm at 100 %, on the same base as PixelsPerMm.
    const double pxPerMm100 = logicalDpiX() / 25.4;
    // the vertical scroll bar takes its room from the width
    const int barWidth = m_scroll->verticalScrollBar()->isVisible() ? 0 : m_scroll->verticalScrollBar()->sizeHint().width();
    // For example, an 818-px viewport with the bar hidden (17 px), a 210 mm page and 96 dpi give
    // (818 - 17 - 24) / (210 × 3.78) ≈ 0.98.
    const double byWidth = (m_scroll->viewport()->width() - barWidth - 2 * PageGap) / (pg.PageWidth() * pxPerMm100);
    const double byHeight = (m_scroll->viewport()->height() - 2 * PageGap) / (pg.PageHeight() * pxPerMm100);
    // Whole page takes the smaller of the two factors, so that both width and height fit.
    ApplyZoom(m_fit == ZoomFit::PageWidth ? byWidth : std::min(byWidth, byHeight));
}

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the viewport refit the zoom; every event is passed on.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) ApplyFit();
    return QDialog::eventFilter(watched, event);
}

bool ReportPreview::FindNext(const QString &what)
{
    // The search covers the whole report, so it waits for the layout first.
    WaitForLayout();
    // A new search text starts again from the beginning; the same text carries on after the last
    // find.
    if (what != m_lastFind) m_found = {};
    m_lastFind = what;
    FoundObject from = m_found;
    m_found = m_report.Find(what, from);
    if (!m_found.IsValid() && from.IsValid()) m_found = m_report.Find(what);  // wrap around
    if (!m_found.IsValid()) {
        m_view->update();
        return false;
    }
    ShowPage(m_found.page);
    const QRectF rect = m_report.pages[size_t(m_found.page)].objects[size_t(m_found.object)].rect;
    QPointF at = m_view->ToWidget(rect.center());
    // Margins of 50 by 80 pixels keep some text around the found object in view.
    m_scroll->ensureVisible(int(at.x()), int(at.y()), 50, 80);
    // The outline follows the found text, using its top edge as the place.
    HighlightOutline(m_found.page, rect.top());
    return true;
}

void ReportPreview::OnFind()
{
    QString what = m_findEdit->text();
    if (what.isEmpty()) return;
    if (!FindNext(what))
        QMessageBox::information(this, windowTitle(), QStringLiteral("Текст \"%1\" не найден").arg(what));
}

bool ReportPreview::EditObjectAt(QPointF mm)
{
    WaitForLayout();  // the page count is in the texts only then
    // TextObjectAt gives a negative index when no text object is under the point, and then no
    // dialog opens.
    int obj = m_report.TextObjectAt(m_page, mm);
    if (obj < 0) return false;
    QInputDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Изменить"));
    dlg.setLabelText(QStringLiteral("Новое значение:"));
    dlg.setTextValue(m_report.pages[size_t(m_page)].objects[size_t(obj)].text);
    if (dlg.exec() != QDialog::Accepted) return false;
    // The edit changes only the prepared page in memory; a later StartLayout replaces the report
    // and drops it.
    m_report.SetObjectText(m_page, obj, dlg.textValue());
    m_view->update();
    return true;
}

void ReportPreview::PrintTo(QPrinter &printer, int from, int to)
{
    WaitForLayout();
    int n = m_report.PageCount();
    if (n == 0) return;
    // from and to count from 1, and 0 leaves that end open. For example, to = 9 on a 5-page report
    // prints up to page 5, and 0 to 0 prints every page.
    int first = from > 0 ? from - 1 : 0;
    int last = to > 0 ? std::min(to, n) - 1 : n - 1;
    // Full page makes painter coordinates start at the paper's corner rather than inside the
    // printer margins.
    printer.setFullPage(true);
    QPainter p;
    // If the painter cannot begin on the printer, nothing is printed and no message is shown.
    if (!p.begin(&printer)) return;
    PageRenderer renderer(m_report);
    // Maps the renderer's DotsPerInch units to the printer's resolution; save and restore keep the
    // scale from building up from page to page.
    const double s = printer.resolution() / DotsPerInch;
    for (int i = first; i <= last; ++i) {
        // A new sheet is started only between pages, so no blank page comes first.
        if (i > first) printer.newPage();
        p.save();
        p.scale(s, s);
        renderer.Render(p, i);
        p.restore();
    }
    p.end();
}

void ReportPreview::SetFileName(const QString &baseName, const QDate &date)
{
    m_fileBase = baseName;
    m_fileDate = date;
}

QString ReportPreview::DefaultFileName(const QString &extension) const
{
    // Without a name given through SetFileName, the report names its own files.
    if (m_fileBase.isEmpty()) return m_report.DefaultFileName(extension);
    // A date given through SetFileName wins; otherwise the report's own date is used.
    return ReportFileName(m_fileBase, m_fileDate.isValid() ? m_fileDate : m_report.date, extension);
}

void ReportPreview::OnPrint()
{
    // Printing needs every page; if the wait ends with the layout still running, nothing is
    // printed.
    if (!WaitForLayoutShown()) return;
    // the print dialog names a file it prints into after the document, not "print.pdf"
    m_printer.setDocName(DefaultFileName(QStringLiteral("pdf")));
    QPrintDialog dlg(&m_printer, this);
    // The upper bound is at least 1, so the dialog's range stays valid for an empty report.
    dlg.setMinMax(1, std::max(1, m_report.PageCount()));
    if (dlg.exec() != QDialog::Accepted) return;
    int from = 0, to = 0;
    // With all pages chosen, from and to stay 0, which PrintTo takes as the whole report; the
    // current page is turned into its 1-based number.
    if (m_printer.printRange() == QPrinter::PageRange) {
        from = m_printer.fromPage();
        to = m_printer.toPage();
    } else if (m_printer.printRange() == QPrinter::CurrentPage) {
        from = to = m_page + 1;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PrintTo(m_printer, from, to);
    QApplication::restoreOverrideCursor();
}

void ReportPreview::OnPageSetup()
{
    QPageSetupDialog dlg(&m_printer, this);
    if (dlg.exec() != QDialog::Accepted) return;
    QPageLayout l = m_printer.pageLayout();
    // Starting from the current setup keeps any field the dialog does not cover.
    PageSetup ps = m_report.page;
    ps.orientation = l.orientation() == QPageLayout::Landscape ? PageOrientation::Landscape : PageOrientation::Portrait;
    QSizeF paper = l.pageSize().size(QPageSize::Millimeter);
    ps.paperWidth = paper.width();
    ps.paperHeight = paper.height();
    QMarginsF m = l.margins(QPageLayout::Millimeter);
    ps.marginLeft = m.left();
    ps.marginTop = m.top();
    ps.marginRight = m.right();
    ps.marginBottom = m.bottom();
    ApplyPageSetup(ps);
}

void ReportPreview::ApplyPageSetup(const PageSetup &setup)
{
    // prepared pages opened from a file cannot be laid out again: they print as they are, on
    // the paper the user chose
    if (m_tpl && m_data) {
        LayoutOptions opt = m_layoutOptions;
        opt.page = setup;
        StartLayout(m_tpl, *m_data, opt);
        return;
    }
    // Without a template or a rebuild function, the new paper stays with the printer only, where
    // the dialog already put it.
    if (!m_rebuild) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The rebuild gives a whole new report for the new page setup, so the found text and page
    // shown start over.
    m_report = m_rebuild(setup);
    QApplication::restoreOverrideCursor();
    m_found = {};
    m_page = 0;
    ApplyPrinterLayout();
    FillOutline();
    UpdatePageControls();
}

bool ReportPreview::ExportPdf(const QString &path)
{
    if (!WaitForLayoutShown()) return false;  // cancelled before anything was written
    QString err;
    bool ok = false;
    const bool finished = RunLongWork(this, QStringLiteral("Запись PDF: %1").arg(QFileInfo(path).fileName()),
                                      [&](LongWorkProgress &p) {
                                          // The callback passes progress on and returns false once
                                          // the user cancels.
                                          ok = ExportReportToPdf(m_report, path, &err, [&p](int done, int total) {
                                              p.Set(done, total);
                                              return !p.Cancelled();
                                          });
                                      }, true, m_progressDelay);
    // finished is false when the long work was cut short.
    if (!finished) {
        QFile::remove(path);  // a cut-short file is no document
        return false;
    }
    // A failed export shows the error text that ExportReportToPdf gave.
    if (!ok) QMessageBox::critical(this, windowTitle(), err);
    return ok;
}

void ReportPreview::OnExportPdf()
{
    // Opens in the last report folder, the same one the sheet save dialog in FileDelivery uses.
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт в PDF"),
                                                QDir(LastReportFolder()).filePath(DefaultFileName(QStringLiteral("pdf"))),
                                                QStringLiteral("Документ PDF (*.pdf)"));
    if (path.isEmpty()) return;
    if (!path.endsWith(".pdf", Qt::CaseInsensitive)) path += ".pdf";
    // The folder is remembered before the file is written, as in AskSheetPath.
    RememberReportFolder(path);
    if (ExportPdf(path)) AnnounceWrittenFile(this, path);
}

bool ReportPreview::SavePrepared(const QString &path)
{
    if (!WaitForLayoutShown()) return false;
    QString err;
    if (m_report.SaveToFile(path, &err)) return true;
    // A failed save shows the error text that SaveToFile gave and returns false.
    QMessageBox::critical(this, windowTitle(), QStringLiteral("Не удалось сохранить отчет: ") + err);
    return false;
}

bool ReportPreview::OpenPrepared(const QString &path)
{
    // The file is loaded into a local report first, so a failed load leaves the preview showing
    // what it had.
    PreparedReport r;
    QString err;
    if (!r.LoadFromFile(path, &err)) {
        QMessageBox::critical(this, windowTitle(), QStringLiteral("Не удалось открыть отчет: ") + err);
        return false;
    }
    m_job.reset();
    // Dropping the template and data means a later page setup cannot lay this report out again.
    m_tpl.reset();
    m_data = nullptr;
    m_report = std::move(r);
    m_fileBase.clear();  // another report now: its own title names its files
    m_rebuild = nullptr;  // the pages no longer come from this run's data
    m_found = {};
    m_page = 0;
    ApplyPrinterLayout();
    FillOutline();
    UpdatePageControls();
    return true;
}

void ReportPreview::OnSave()
{
    // Unlike the PDF dialog, this one starts from the default name alone, without the remembered
    // folder.
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить отчет"), DefaultFileName(QStringLiteral("vrp")),
                                                QString::fromUtf8(PreparedFilter));
    if (path.isEmpty()) return;
    if (!path.endsWith(".vrp", Qt::CaseInsensitive)) path += ".vrp";
    SavePrepared(path);
}

void ReportPreview::OnOpen()
{
    QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Открыть отчет"), QString(), QString::fromUtf8(PreparedFilter));
    // A cancelled dialog leaves the current report in place.
    if (!path.isEmpty()) OpenPrepared(path);
}

void ShowReportPreview(QWidget *parent, const QString &templateName, const ReportDataSet &data, const QString &fileBaseName,
                       const QDate &date)
{
    TemplateLoadResult loaded = LoadReportTemplate(ReportTemplatePath(templateName));
    // A missing template gives the empty preview; one that is there but broken is named, since an
    // empty page would pass for a report without rows.
    if (!loaded.error.isEmpty()) {
        QMessageBox::warning(parent, QStringLiteral("Шаблон отчёта"),
                             QStringLiteral("Шаблон отчёта не удалось прочитать:\n%1").arg(loaded.error));
        return;
    }
    auto tpl = std::make_shared<ReportTemplate>(std::move(loaded.tpl));
    // A template without a name of its own takes the name it was loaded by.
    if (tpl->name.isEmpty()) tpl->name = templateName;
    // The preview lives on this stack through the modal exec, which also keeps data alive while
    // the layout job holds its address.
    ReportPreview preview(parent);
    preview.SetFileName(fileBaseName, date);
    QStringList problems = loaded.warnings;
    if (!loaded.error.isEmpty()) problems.prepend(loaded.error);
    preview.AddWarnings(problems);
    // the first page shows as soon as it is laid out; the rest follows while the user reads
    preview.StartLayout(tpl, data);
    preview.exec();
}
