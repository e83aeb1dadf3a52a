#pragma once
// The report preview window: pages of a prepared report with navigation, zoom, find, print,
// page set-up, export to PDF, save and open; a double click on a text changes that text in the
// prepared pages only. A panel on the left shows the report's outline; a click on a heading
// shows its place.
#include "reports/engine/PreparedReport.h"
#include "reports/engine/ReportDataSource.h"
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

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(PreparedReport report, QWidget *parent = nullptr);
    ~ReportPreview() override;

    // Lays the report out again for another page set-up; without it the page set-up only
    // changes how the pages are printed.
    void SetRebuild(std::function<PreparedReport(const PageSetup &)> rebuild) { m_rebuild = std::move(rebuild); }

    const PreparedReport &Report() const { return m_report; }
    int CurrentPage() const { return m_page; }
    void ShowPage(int page);
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);
    ReportPageView *PageView() const { return m_view; }

    // The outline panel "Структура": one item per outline entry, the entry's index in
    // Qt::UserRole. Hidden, with its button disabled, when the report has no outline.
    QTreeWidget *OutlineTree() const { return m_outlineTree; }
    QAction *OutlineAction() const { return m_outlineAction; }
    // Shows the page of an outline entry, scrolled so that its heading is at the top.
    void ShowOutlineEntry(int index);
    // Vertical scroll position of the page view, in pixels.
    int ScrollY() const;

    // Finds the next text holding `what` from the last find; false when there is none.
    bool FindNext(const QString &what);
    // Opens "Изменить" for the text object at a point of the current page (mm); true when the
    // user confirmed a new text.
    bool EditObjectAt(QPointF mm);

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
    void OnZoomChosen(int index);

private:
    void UpdatePageControls();
    void ApplyPrinterLayout();
    void FillOutline();

    PreparedReport m_report;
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
void ShowReportPreview(QWidget *parent, const QString &templateName, const ReportDataSet &data);
