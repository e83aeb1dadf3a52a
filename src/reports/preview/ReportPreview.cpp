#include "reports/preview/ReportPreview.h"
#include "reports/preview/FileDelivery.h"
#include "ui/LongWork.h"
#include "reports/engine/PageRenderer.h"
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
}

// ---- page view ----------------------------------------------------------------------------

ReportPageView::ReportPageView(ReportPreview *preview) : QWidget(preview), m_preview(preview)
{
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
}

double ReportPageView::PixelsPerMm() const
{
    return m_preview->m_zoom * logicalDpiX() / 25.4;
}

QSize ReportPageView::sizeHint() const
{
    const auto &r = m_preview->m_report;
    double w = r.page.PageWidth(), h = r.page.PageHeight();
    if (m_preview->m_page < r.PageCount()) {
        w = r.pages[size_t(m_preview->m_page)].width;
        h = r.pages[size_t(m_preview->m_page)].height;
    }
    return QSize(int(w * PixelsPerMm() + 2 * PageGap), int(h * PixelsPerMm() + 2 * PageGap));
}

QPointF ReportPageView::ToWidget(QPointF mm) const
{
    double originX = std::max(PageGap, (width() - (sizeHint().width() - 2 * PageGap)) / 2.0);
    return QPointF(originX + mm.x() * PixelsPerMm(), PageGap + mm.y() * PixelsPerMm());
}

QPointF ReportPageView::ToPage(QPointF widget) const
{
    QPointF origin = ToWidget(QPointF(0, 0));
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
    p.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 80));
    p.fillRect(paper, Qt::white);
    p.translate(origin);
    double s = PixelsPerMm() / DotsPerMm;
    p.scale(s, s);
    int highlight = m_preview->m_found.page == m_preview->m_page ? m_preview->m_found.object : -1;
    PageRenderer(r).Render(p, m_preview->m_page, highlight);
}

void ReportPageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_preview->EditObjectAt(ToPage(event->position()));
}

// ---- preview window -----------------------------------------------------------------------

ReportPreview::ReportPreview(PreparedReport report, QWidget *parent)
    : QDialog(parent), m_report(std::move(report)), m_printer(QPrinter::HighResolution)
{
    setWindowTitle(m_report.DisplayTitle().isEmpty() ? QStringLiteral("Предварительный просмотр")
                                                     : QStringLiteral("Предварительный просмотр - ") + m_report.DisplayTitle());
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // Wide enough for the whole tool bar and a landscape page; never larger than the screen.
    QSize size(1240, 760);
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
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
    for (int z : {25, 50, 75, 100, 150, 200, 300}) m_zoomBox->addItem(QString::number(z) + " %", z / 100.0);
    m_zoomBox->addItem(QStringLiteral("По ширине"), -1.0);
    m_zoomBox->addItem(QStringLiteral("Страница целиком"), -2.0);
    m_zoomBox->setCurrentIndex(3);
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
    if (!m_report.warnings.isEmpty()) {
        auto *status = new QLabel(m_report.warnings.join("; "), this);
        status->setWordWrap(true);
        status->setContentsMargins(6, 3, 6, 3);
        layout->addWidget(status);
    }

    connect(m_pageSpin, &QSpinBox::valueChanged, this, [this](int v) { if (v - 1 != m_page) ShowPage(v - 1); });
    connect(m_zoomBox, &QComboBox::activated, this, &ReportPreview::OnZoomChosen);
    connect(m_findEdit, &QLineEdit::returnPressed, this, &ReportPreview::OnFind);
    connect(m_outlineAction, &QAction::toggled, m_outlineTree, &QWidget::setVisible);
    auto showItem = [this](QTreeWidgetItem *item) {
        if (item) ShowOutlineEntry(item->data(0, Qt::UserRole).toInt());
    };
    connect(m_outlineTree, &QTreeWidget::itemClicked, this, showItem);
    connect(m_outlineTree, &QTreeWidget::itemActivated, this, showItem);
    ApplyPrinterLayout();
    FillOutline();
    UpdatePageControls();
}

void ReportPreview::FillOutline()
{
    m_outlineTree->clear();
    std::vector<QTreeWidgetItem *> items;
    items.reserve(m_report.outline.size());
    for (size_t i = 0; i < m_report.outline.size(); ++i) {
        const auto &e = m_report.outline[i];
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
}

int ReportPreview::ScrollY() const
{
    return m_scroll->verticalScrollBar()->value();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::ApplyPrinterLayout()
{
    const auto &pg = m_report.page;
    m_printer.setPageSize(QPageSize(QSizeF(pg.paperWidth, pg.paperHeight), QPageSize::Millimeter));
    m_printer.setPageOrientation(pg.orientation == PageOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    m_printer.setPageMargins(QMarginsF(pg.marginLeft, pg.marginTop, pg.marginRight, pg.marginBottom), QPageLayout::Millimeter);
}

void ReportPreview::UpdatePageControls()
{
    int n = m_report.PageCount();
    m_pageSpin->blockSignals(true);
    m_pageSpin->setMaximum(std::max(1, n));
    m_pageSpin->setValue(m_page + 1);
    m_pageSpin->setEnabled(n > 0);
    m_pageSpin->blockSignals(false);
    m_pageCount->setText(QStringLiteral(" из %1 ").arg(n));
    m_view->resize(m_view->sizeHint());
    m_view->update();
}

void ReportPreview::ShowPage(int page)
{
    if (m_report.PageCount() == 0) return;
    m_page = std::clamp(page, 0, m_report.PageCount() - 1);
    UpdatePageControls();
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::SetZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.1, 5.0);
    UpdatePageControls();
}

void ReportPreview::OnZoomChosen(int index)
{
    double z = m_zoomBox->itemData(index).toDouble();
    if (z > 0) { SetZoom(z); return; }
    const auto &pg = m_report.page;
    double pxPerMm100 = logicalDpiX() / 25.4;
    double byWidth = (m_scroll->viewport()->width() - 2 * PageGap) / (pg.PageWidth() * pxPerMm100);
    double byHeight = (m_scroll->viewport()->height() - 2 * PageGap) / (pg.PageHeight() * pxPerMm100);
    SetZoom(z == -1.0 ? byWidth : std::min(byWidth, byHeight));
}

bool ReportPreview::FindNext(const QString &what)
{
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
    QPointF at = m_view->ToWidget(m_report.pages[size_t(m_found.page)].objects[size_t(m_found.object)].rect.center());
    m_scroll->ensureVisible(int(at.x()), int(at.y()), 50, 80);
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
    int obj = m_report.TextObjectAt(m_page, mm);
    if (obj < 0) return false;
    QInputDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Изменить"));
    dlg.setLabelText(QStringLiteral("Новое значение:"));
    dlg.setTextValue(m_report.pages[size_t(m_page)].objects[size_t(obj)].text);
    if (dlg.exec() != QDialog::Accepted) return false;
    m_report.SetObjectText(m_page, obj, dlg.textValue());
    m_view->update();
    return true;
}

void ReportPreview::PrintTo(QPrinter &printer, int from, int to)
{
    int n = m_report.PageCount();
    if (n == 0) return;
    int first = from > 0 ? from - 1 : 0;
    int last = to > 0 ? std::min(to, n) - 1 : n - 1;
    printer.setFullPage(true);
    QPainter p;
    if (!p.begin(&printer)) return;
    PageRenderer renderer(m_report);
    const double s = printer.resolution() / DotsPerInch;
    for (int i = first; i <= last; ++i) {
        if (i > first) printer.newPage();
        p.save();
        p.scale(s, s);
        renderer.Render(p, i);
        p.restore();
    }
    p.end();
}

void ReportPreview::OnPrint()
{
    QPrintDialog dlg(&m_printer, this);
    dlg.setMinMax(1, std::max(1, m_report.PageCount()));
    if (dlg.exec() != QDialog::Accepted) return;
    int from = 0, to = 0;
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
    if (!m_rebuild) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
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
    QString err;
    bool ok = false;
    const bool finished = RunLongWork(this, QStringLiteral("Запись PDF: %1").arg(QFileInfo(path).fileName()),
                                      [&](LongWorkProgress &p) {
                                          ok = ExportReportToPdf(m_report, path, &err, [&p](int done, int total) {
                                              p.Set(done, total);
                                              return !p.Cancelled();
                                          });
                                      });
    if (!finished) {
        QFile::remove(path);  // a cut-short file is no document
        return false;
    }
    if (!ok) QMessageBox::critical(this, windowTitle(), err);
    return ok;
}

void ReportPreview::OnExportPdf()
{
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт в PDF"),
                                                QDir(LastReportFolder()).filePath(m_report.DefaultFileName(QStringLiteral("pdf"))),
                                                QStringLiteral("Документ PDF (*.pdf)"));
    if (path.isEmpty()) return;
    if (!path.endsWith(".pdf", Qt::CaseInsensitive)) path += ".pdf";
    RememberReportFolder(path);
    if (ExportPdf(path)) AnnounceWrittenFile(this, path);
}

bool ReportPreview::SavePrepared(const QString &path)
{
    QString err;
    if (m_report.SaveToFile(path, &err)) return true;
    QMessageBox::critical(this, windowTitle(), QStringLiteral("Не удалось сохранить отчет: ") + err);
    return false;
}

bool ReportPreview::OpenPrepared(const QString &path)
{
    PreparedReport r;
    QString err;
    if (!r.LoadFromFile(path, &err)) {
        QMessageBox::critical(this, windowTitle(), QStringLiteral("Не удалось открыть отчет: ") + err);
        return false;
    }
    m_report = std::move(r);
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
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить отчет"), m_report.DefaultFileName(QStringLiteral("vrp")),
                                                QString::fromUtf8(PreparedFilter));
    if (path.isEmpty()) return;
    if (!path.endsWith(".vrp", Qt::CaseInsensitive)) path += ".vrp";
    SavePrepared(path);
}

void ReportPreview::OnOpen()
{
    QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Открыть отчет"), QString(), QString::fromUtf8(PreparedFilter));
    if (!path.isEmpty()) OpenPrepared(path);
}

void ShowReportPreview(QWidget *parent, const QString &templateName, const ReportDataSet &data)
{
    TemplateLoadResult loaded = LoadReportTemplate(ReportTemplatePath(templateName));
    auto tpl = std::make_shared<ReportTemplate>(std::move(loaded.tpl));
    PreparedReport prepared;
    if (!RunLongWork(parent, QStringLiteral("Разметка страниц отчета..."),
                     [&](LongWorkProgress &) { prepared = LayoutReport(*tpl, data); }))
        return;
    if (tpl->name.isEmpty()) prepared.name = templateName;
    if (!loaded.error.isEmpty()) prepared.warnings.prepend(loaded.error);
    prepared.warnings += loaded.warnings;
    ReportPreview preview(std::move(prepared), parent);
    preview.SetRebuild([tpl, &data, templateName](const PageSetup &ps) {
        LayoutOptions opt;
        opt.page = ps;
        PreparedReport r = LayoutReport(*tpl, data, opt);
        if (r.name.isEmpty()) r.name = templateName;
        return r;
    });
    preview.exec();
}
