#pragma once
// The report preview window: pages of a prepared report with navigation, zoom, find, print,
// page set-up, export to PDF, save and open; a double click on a text changes that text in the
// prepared pages only. A panel on the left shows the report's outline; a click on a heading
// shows its place. A report laid out by the preview itself (StartLayout) shows its first page
// as soon as it is done while the rest is laid out in the background.
#include "reports/engine/PreparedReport.h"
#include "reports/engine/ReportDataSource.h"
#include "reports/engine/ReportLayout.h"
#include <QDialog>
#include <QPrinter>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class ReportPageView;
class LayoutJob;
struct ReportTemplate;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(PreparedReport report, QWidget *parent = nullptr);
    // A preview without pages yet: StartLayout gives them.
    explicit ReportPreview(QWidget *parent = nullptr);
    ~ReportPreview() override;

    // Lays the template out over the data in the background; pages appear as they are done and
    // the page count once it is known. The data must stay alive and untouched until the
    // preview is gone (a new page set-up lays them out again).
    void StartLayout(std::shared_ptr<const ReportTemplate> tpl, const ReportDataSet &data, LayoutOptions options = {});
    // True once every page is there (always for a report given whole).
    bool LayoutFinished() const { return !m_job; }
    // Waits for the pages still being laid out.
    void WaitForLayout();
    // The same with the progress dialog of long work once it lasts (the window repaints, the
    // pages come in meanwhile); false when the user cancelled the wait (the layout goes on).
    bool WaitForLayoutShown();
    // How long the preview's long work (the wait above, writing a PDF) goes before its
    // progress dialog shows, in milliseconds.
    void SetProgressDelay(int ms) { m_progressDelay = ms; }
    // Problems met loading the template, shown under the pages with those of the layout.
    void AddWarnings(const QStringList &warnings);
    // The line under the pages that names the template's problems; empty when there are none.
    QString WarningText() const;

    // The settings file where the zoom the user chose is kept (section "ReportPreview");
    // without one every preview opens at page width.
    static void SetSettingsFile(const QString &path);

    // Lays the report out again for another page set-up; without it the page set-up only
    // changes how the pages are printed.
    void SetRebuild(std::function<PreparedReport(const PageSetup &)> rebuild) { m_rebuild = std::move(rebuild); }

    // The whole report: waits for the pages still being laid out.
    const PreparedReport &Report() const;
    // The pages there are so far.
    int PagesLaidOut() const { return m_report.PageCount(); }
    int CurrentPage() const { return m_page; }
    void ShowPage(int page);
    double Zoom() const { return m_zoom; }
    // A fixed scale (1.0 is 100 %); the view no longer follows the window's width.
    void SetZoom(double zoom);
    // Zoom modes of the zoom box besides a scale: the page's width fills the view, or the
    // whole page does. The preview keeps to the mode as the window is resized.
    enum class ZoomFit { None, PageWidth, WholePage };
    ZoomFit ZoomMode() const { return m_fit; }
    // What the user picks in the zoom box (the index of a scale or a fit mode); kept in the
    // settings file for the next preview.
    void ChooseZoom(int index);
    QComboBox *ZoomBox() const { return m_zoomBox; }
    ReportPageView *PageView() const { return m_view; }

    // The outline panel "Структура": one item per outline entry, the entry's index in
    // Qt::UserRole. Hidden, with its button disabled, when the report has no outline.
    QTreeWidget *OutlineTree() const { return m_outlineTree; }
    QAction *OutlineAction() const { return m_outlineAction; }
    // Shows the page of an outline entry, scrolled so that its heading is at the top.
    void ShowOutlineEntry(int index);
    // The outline entry highlighted in the panel, -1 when none.
    int CurrentOutlineEntry() const;
    // Vertical scroll position of the page view, in pixels.
    int ScrollY() const;

    // Finds the next text holding `what` from the last find; false when there is none.
    bool FindNext(const QString &what);
    // Opens "Изменить" for the text object at a point of the current page (mm); true when the
    // user confirmed a new text.
    bool EditObjectAt(QPointF mm);

    // The name the files of this report get (export, save, print to a file): `baseName` and
    // `date` as ReportFileName puts them together; without it the report's title and date.
    void SetFileName(const QString &baseName, const QDate &date);
    QString DefaultFileName(const QString &extension) const;

    bool ExportPdf(const QString &path);
    bool SavePrepared(const QString &path);
    bool OpenPrepared(const QString &path);
    // Prints every page (or from..to, 1-based) on the printer.
    void PrintTo(QPrinter &printer, int from = 0, int to = 0);
    // A new page set-up: the report is laid out again when it can be, and printed that way.
    void ApplyPageSetup(const PageSetup &setup);

private slots:
    void OnPrint();
    void OnPageSetup();
    void OnExportPdf();
    void OnSave();
    void OnOpen();
    void OnFind();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Build();
    void UpdatePageControls(bool repaint = true);
    void ApplyPrinterLayout();
    void FillOutline();
    void TakeLaidOutPages();
    void ApplyZoom(double zoom);
    void ApplyFit();
    void HighlightOutline(int page, double y);
    void ShowWarnings();

    PreparedReport m_report;
    std::unique_ptr<LayoutJob> m_job;
    int m_progressDelay = 1000;
    std::shared_ptr<const ReportTemplate> m_tpl;   // what StartLayout lays out
    const ReportDataSet *m_data = nullptr;
    LayoutOptions m_layoutOptions;
    QStringList m_loadWarnings;
    QString m_fileBase;
    QDate m_fileDate;
    ZoomFit m_fit = ZoomFit::PageWidth;
    std::vector<QTreeWidgetItem *> m_outlineItems;  // by outline entry
    QLabel *m_status = nullptr;
    std::function<PreparedReport(const PageSetup &)> m_rebuild;
    QPrinter m_printer;
    int m_page = 0;
    double m_zoom = 1.0;
    FoundObject m_found;
    QString m_lastFind;

    ReportPageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QSpinBox *m_pageSpin = nullptr;
    QLabel *m_pageCount = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QLineEdit *m_findEdit = nullptr;
    QTreeWidget *m_outlineTree = nullptr;
    QAction *m_outlineAction = nullptr;
    friend class ReportPageView;
};

// Draws the current page of the preview.
class ReportPageView : public QWidget {
    Q_OBJECT
public:
    explicit ReportPageView(ReportPreview *preview);
    QSize sizeHint() const override;
    // Pixels per millimetre at the preview's zoom.
    double PixelsPerMm() const;
    // Widget position of a point of the page (mm) and back.
    QPointF ToWidget(QPointF mm) const;
    QPointF ToPage(QPointF widget) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    ReportPreview *m_preview;
};

// Loads a template by name from Report/ beside the program, lays it out over the data sets and
// shows the preview modally. A missing template gives an empty preview without a message.
// `fileBaseName` and `date` name the files the user writes from it (see SetFileName).
void ShowReportPreview(QWidget *parent, const QString &templateName, const ReportDataSet &data,
                       const QString &fileBaseName = {}, const QDate &date = {});
