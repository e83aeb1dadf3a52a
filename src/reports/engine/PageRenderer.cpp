/*
 * Draws prepared pages with a QPainter and writes reports to PDF. Export tries the own PDF writer
 * first and paints through QPdfWriter only when that writer reports a font or glyph it cannot
 * embed. LayoutReportToPdf hooks the writer into layout through the pageDone callback, so pages
 * are written as they are laid out. It feeds a private stop flag back to the layout as its cancel
 * flag, while the caller's cancel flag is read separately. Both PDF routes write through
 * QSaveFile, so a stopped or failed run leaves any older file untouched.
 */
#include "reports/engine/PageRenderer.h"
#include "reports/engine/PdfWriter.h"
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace {

QRectF Dots(const QRectF &mm)
{
    return QRectF(MmToDots(mm.left()), MmToDots(mm.top()), MmToDots(mm.width()), MmToDots(mm.height()));
}

QPen FramePen(const ObjectStyle &s)
{
    QPen pen(s.frameColor);
    // Frame widths are in points. With dots of 1/720 inch, a 0.5-point frame is 5 dots, and
    // anything thinner than one dot is drawn at one dot. Square caps close the corners where
    // separately drawn sides meet.
    pen.setWidthF(std::max(1.0, s.frameWidth * DotsPerInch / 72.0));
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

void DrawFrame(QPainter &p, const QRectF &r, const ObjectStyle &s)
{
    if (s.frame == FrameNone) return;
    p.setPen(FramePen(s));
    if (s.frame & FrameLeft) p.drawLine(r.topLeft(), r.bottomLeft());
    if (s.frame & FrameTop) p.drawLine(r.topLeft(), r.topRight());
    if (s.frame & FrameRight) p.drawLine(r.topRight(), r.bottomRight());
    if (s.frame & FrameBottom) p.drawLine(r.bottomLeft(), r.bottomRight());
}

} // namespace

void PageRenderer::DrawText(QPainter &p, const PreparedObject &o, const ObjectStyle &s)
{
    if (o.text.isEmpty()) return;
    const auto &fm = m_fonts.Get(s);
    const TextPlacement t = PlaceText(fm, o.text, o.rect, s);
    if (t.clip) {
        p.save();
        // IntersectClip keeps any clip the caller set; save and restore remove this one before the
        // next object.
        p.setClipRect(t.rect, Qt::IntersectClip);
    }
    p.setFont(fm.font);
    p.setPen(s.textColor);
    for (qsizetype i = 0; i < t.lines.size(); ++i) p.drawText(t.starts[size_t(i)], t.lines[i]);
    if (t.clip) p.restore();
}

void PageRenderer::Render(QPainter &p, int page, int highlight)
{
    // A page index outside the report draws nothing.
    if (page < 0 || page >= m_report.PageCount()) return;
    const auto &objs = m_report.pages[size_t(page)].objects;
    for (size_t i = 0; i < objs.size(); ++i) {
        const auto &o = objs[i];
        const auto &s = m_report.styles[o.style];
        // A line runs from the rect's top-left to its bottom-right corner, so the rect can
        // describe a diagonal. Lines skip fill, frame and the highlight.
        if (o.kind == PreparedObject::Kind::Line) {
            p.setPen(FramePen(s));
            p.drawLine(QPointF(MmToDots(o.rect.left()), MmToDots(o.rect.top())),
                       QPointF(MmToDots(o.rect.right()), MmToDots(o.rect.bottom())));
            continue;
        }
        const QRectF r = Dots(o.rect);
        // The order is fill, then text, then frame, so the frame lies over the text; PageContent
        // in the own writer keeps the same order.
        if (s.fill.isValid()) p.fillRect(r, s.fill);
        if (o.kind == PreparedObject::Kind::Text) DrawText(p, o, s);
        DrawFrame(p, r, s);
        if (int(i) == highlight) {
            QPen pen(QColor(255, 0, 0));
            pen.setWidthF(MmToDots(0.4));
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
        }
    }
}

bool ExportReportToPdf(const PreparedReport &report, const QString &path, QString *error, const PdfProgress &onPage)
{
    bool unsupported = false;
    if (WritePdfFile(report, path, &unsupported, error, onPage)) return true;
    // Only an unembeddable font sends the report to the painter; any other failure returns with
    // the writer's error.
    if (!unsupported) return false;
    return PaintReportToPdf(report, path, error, onPage);
}

bool PaintReportToPdf(const PreparedReport &report, const QString &path, QString *error, const PdfProgress &onPage)
{
    // Written under a temporary name and put in place only when every byte reached the disk:
    // QPdfWriter says nothing when a write fails (a full disk), and a PDF cut short must
    // neither pass for a report nor replace an older good file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString());
        return false;
    }
    {  // the writer finishes the file when it goes
        QPdfWriter writer(&file);
        writer.setResolution(int(DotsPerInch));
        writer.setCreator(QStringLiteral("Вирмена"));
        writer.setTitle(report.DisplayTitle());
        // QPageSize takes the portrait size and the orientation turns it: a 297 by 210 mm page
        // becomes 210 by 297 in landscape.
        auto layoutOf = [](const PreparedPage &pg) {
            bool landscape = pg.width > pg.height;
            QPageSize size(QSizeF(landscape ? pg.height : pg.width, landscape ? pg.width : pg.height), QPageSize::Millimeter);
            return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
        };
        // The first page's layout must be set before painter.begin, which starts that page; later
        // pages are set before newPage.
        if (report.PageCount() > 0) writer.setPageLayout(layoutOf(report.pages[0]));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error) *error = QStringLiteral("Не удалось записать файл %1").arg(path);
            return false;
        }
        PageRenderer renderer(report);
        for (int i = 0; i < report.PageCount(); ++i) {
            if (i > 0) {
                writer.setPageLayout(layoutOf(report.pages[size_t(i)]));
                writer.newPage();
            }
            renderer.Render(painter, i);
            // Progress is reported after each page is drawn; a refusal ends the painter and
            // discards the temporary file.
            if (onPage && !onPage(i + 1, report.PageCount())) {
                painter.end();
                file.cancelWriting();
                if (error) *error = QStringLiteral("Запись файла %1 прервана").arg(path);
                return false;
            }
        }
        painter.end();
    }
    if (!file.commit()) {
        if (error) *error = QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

PdfLayoutResult LayoutReportToPdf(const ReportTemplate &tpl, const ReportDataSet &data, const LayoutOptions &options,
                                  const QString &path, const std::function<bool(const PreparedReport &head)> &ready)
{
    PdfLayoutResult result;
    PdfPageWriter writer;
    std::atomic<bool> stop{false};
    bool begun = false, refused = false, unsupported = false, failed = false;
    // This reads the caller's flag directly; `stop` is the flag the layout sees, and the writer's
    // own failures also set it.
    auto cancelled = [&] { return options.cancel && options.cancel->load(); };
    auto begin = [&](const PreparedReport &head) {
        begun = true;
        // `failed` means a write error with its message in result.error; `unsupported` leaves the
        // error empty for the painter fallback.
        if (ready && !ready(head)) refused = true;
        else if (!writer.Begin(head.styles, path, &unsupported, &result.error)) failed = !unsupported;
        return !refused && !unsupported && !failed;
    };
    LayoutOptions opt = options;
    opt.cancel = &stop;
    opt.pageDone = [&](const PreparedReport &head, PreparedPage &&page) {
        if (stop) return;
        // Once stopped, further pages from the layout are ignored. A refusal, a failed begin, an
        // unsupported glyph or the caller's cancel each set the stop.
        if ((!begun && !begin(head)) || !writer.AddPage(page, &unsupported) || cancelled()) stop = true;
    };
    PreparedReport head = LayoutReport(tpl, data, opt);
    result.warnings = head.warnings;
    if (!begun && !cancelled() && !begin(head)) stop = true;  // a template without bands gives no page
    if (stop && !unsupported) {
        writer.Cancel();
        result.stopped = refused || cancelled();
        return result;
    }
    if (!unsupported) {
        // The count is taken before Finish, which drops the writer's state and with it the count.
        const int pages = writer.PagesWritten();
        if (writer.Finish(head.DisplayTitle(), &unsupported, &result.error)) {
            result.written = true;
            result.pages = pages;
            return result;
        }
        if (!unsupported) return result;
    }
    // a font of the report cannot be embedded by our writer: the whole report through the painter
    opt.pageDone = nullptr;
    opt.cancel = options.cancel;
    PreparedReport whole = LayoutReport(tpl, data, opt);
    if (cancelled()) {
        result.stopped = true;
        return result;
    }
    result.written = PaintReportToPdf(whole, path, &result.error, [&](int, int) { return !cancelled(); });
    result.stopped = !result.written && cancelled();
    result.pages = result.written ? whole.PageCount() : 0;
    return result;
}
