/*
 * Runs a registered report from the user interface. It builds the report's data with progress
 * shown, then either opens the template preview or writes the spreadsheet and delivers the file.
 * The list and the card differ only in registry key and in how the file name is chosen. The list
 * menu adds one action per form command, each calling back with its form number.
 */
#include "reports/tarif/print/TarifPrint.h"
#include "reports/preview/FileDelivery.h"
#include "reports/preview/ReportProgress.h"
#include "reports/preview/ReportPreview.h"
#include "reports/tarif/TarifReports.h"
#include "reports/xlsx/SheetWriter.h"
#include "ui/WaitCursor.h"
#include <QMenu>
#include <stdexcept>

QString RunReportPrint(QWidget *parent, Database &db, const char *report, const QString &fileName,
                       const ReportParams &params, const TarifPrintOptions &options,
                       const std::function<QString(const ReportDataSet &)> &nameFromData)
{
    // An unregistered report name is a logic_error.
    const ReportDefinition *def = ReportRegistry::Instance().Find(QString::fromLatin1(report));
    if (!def) throw std::logic_error(std::string("report not registered: ") + report);
    WaitCursor wait;
    wait.Restore();  // the progress dialog shows the work
    ReportDataSet data;
    // When the build returns false, nothing is shown or written and the result is empty.
    if (!BuildReportDataShown(parent, *def, db, params, data)) return {};
    // nameFromData, when given, replaces fileName; the card uses it because its name comes from
    // the built data.
    const QString name = nameFromData ? nameFromData(data) : fileName;
    if (!options.excel) {
        wait.Restore();
        ShowReportPreview(parent, def->templateName, data, name, params.date);
        return {};
    }
    SheetWriter sheet;
    // The registered writer fills the sheet from the built data.
    def->sheet(data, params, sheet);
    wait.Restore();
    // the user says where (or the caller's folder); no program to open it is no failure
    return DeliverSheet(parent, sheet, name, options.sheetFolder, options.openSheet, params.date);
}

QString RunTarifList(QWidget *parent, Database &db, const ReportParams &params, const TarifPrintOptions &options)
{
    return RunReportPrint(parent, db, "tarif", TarifListFileBaseName(params.formNumber), params, options);
}

QString RunTarifCard(QWidget *parent, Database &db, const ReportParams &params, const TarifPrintOptions &options)
{
    return RunReportPrint(parent, db, "card", QString(), params, options, TarifCardFileBaseName);
}

const std::vector<TarifListCommand> &TarifListCommands()
{
    static const std::vector<TarifListCommand> commands = {
        {"NVirmenaList1", "Форма №1 Руководители", 1},
        {"NVirmenaList2", "Форма №2  Служащие", 2},
        {"NVirmenaList3", "Форма №3  Мед.персонал", 3},
        {"NVirmenaList4", "Форма №4  Рабочие", 4},
        {"NVirmenaListSvod", "Сводная форма", 0},
    };
    return commands;
}

QMenu *AddTarifListMenu(QMenu *printMenu, const std::function<void(int formNumber)> &run)
{
    QMenu *menu = printMenu->addMenu(QString::fromUtf8(TarifListMenuCaption()));
    menu->setObjectName(QStringLiteral("NVirmenaList"));
    for (const TarifListCommand &c : TarifListCommands()) {
        QAction *a = menu->addAction(QString::fromUtf8(c.caption));
        a->setObjectName(QString::fromLatin1(c.name));
        const int form = c.formNumber;
        // form is captured by value, so each action runs its own number. The menu is the
        // connection's context.
        QObject::connect(a, &QAction::triggered, menu, [run, form] { run(form); });
    }
    return menu;
}
