/*
 * Builds one registered report without a window. The arguments are checked and turned into
 * ReportParams, a QGuiApplication is ensured, and the template path is resolved; for PDF the
 * template is also loaded and checked, all before any connection is made. The organisation and
 * every report row are then read inside one snapshot transaction by the definition's build
 * function, and the database is detached. The data is then laid out page by page into a PDF, or
 * handed to the definition's sheet function and saved as xlsx. Between detach and output, a caught
 * stop signal ends the command as interrupted.
 */
#include "tools/ReportCommand.h"
#include "db/Database.h"
#include "db/SnapshotTransaction.h"
#include "platform/StopSignals.h"
#include "reports/ReportRegistry.h"
#include "reports/engine/PageRenderer.h"
#include "reports/engine/TemplateLoader.h"
#include "reports/xlsx/SheetWriter.h"
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include "tools/ToolCommands.h"
#include "tools/ToolSupport.h"
#include <cmath>
#include <memory>

namespace {

// Usage errors of this command go through ToolUsageError under the name report.
int Usage(const QString &problem)
{
    return ToolUsageError("report", problem);
}

// Prints the text to the error stream and returns ToolFailed, so each failure path is a single
// return.
int Fail(const QString &text)
{
    ToolError(text);
    return ToolFailed;
}

// Fonts and PDF need a GUI application object, but no screen.
bool EnsureGuiApplication(std::unique_ptr<QGuiApplication> &owned)
{
    // An existing GUI application is reused. A plain QCoreApplication cannot be turned into one,
    // so the caller fails in that case.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return true;
    if (QCoreApplication::instance()) return false;
    // When no platform is set, offscreen is chosen so that no display is needed; a platform the
    // user set explicitly is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // argc and argv are static because QGuiApplication requires them to stay valid for its whole
    // lifetime, which outlasts this function.
    static int argc = 1;
    static char name[] = "virmena-db";
    static char *argv[] = {name, nullptr};
    // The new application belongs to the caller's unique_ptr and is destroyed when
    // RunReportCommand returns.
    owned = std::make_unique<QGuiApplication>(argc, argv);
    return true;
}

} // namespace

int RunReportCommand(const QStringList &args)
{
    // --list counts only as the sole argument. It prints every registered report and marks those
    // with a sheet function as also available in Excel.
    if (args.size() == 1 && args[0] == "--list") {
        for (const auto *d : ReportRegistry::Instance().All())
            ToolOut() << d->name.leftJustified(16) << ' ' << d->title
                      << (d->sheet ? QStringLiteral(" (PDF, Excel)") : QString(" (PDF)")) << "\n";
        ToolOut().flush();
        return ToolOk;
    }
    // Two positionals are required: the report name first, then the database.
    const ToolArgs a = ParseToolArgs(args, {"--org", "--date", "--pdf", "--xlsx", "--form", "--emps-id", "--variant", "--from",
                                            "--to", "--year", "--percent", "--dep"}, {}, 2);
    if (!a.error.isEmpty()) return Usage(a.error);
    const QString pdf = a.Value("--pdf"), xlsx = a.Value("--xlsx");
    // Equal emptiness means both or neither of the files were given; exactly one output file is
    // required.
    if (pdf.isEmpty() == xlsx.isEmpty()) return Usage(QStringLiteral("укажите одно из --pdf ФАЙЛ или --xlsx ФАЙЛ"));

    const ReportDefinition *def = ReportRegistry::Instance().Find(a.positional[0]);
    if (!def) return Usage(QStringLiteral("нет отчёта \"%1\"; список отчётов: virmena-db report --list").arg(a.positional[0]));
    if (!xlsx.isEmpty() && !def->sheet) return Usage(QStringLiteral("отчёт \"%1\" не выводится в Excel").arg(def->name));

    ReportParams params;
    // Every given date is validated before any is stored, so the first bad one is reported under
    // its option name.
    for (const char *option : {"--date", "--from", "--to"})
        if (a.Has(option) && !ParseToolDate(a.Value(option)).isValid())
            return Usage(ToolDateError(option, a.Value(option)));
    if (a.Has("--date")) params.date = ParseToolDate(a.Value("--date"));
    // a period: its first day travels as the report date
    if (a.Has("--from")) params.date = ParseToolDate(a.Value("--from"));
    if (a.Has("--to")) params.dateEnd = ParseToolDate(a.Value("--to"));
    if (def->name == QLatin1String("next-group") && (!a.Has("--from") || !a.Has("--to")))
        return Usage(QStringLiteral("для списка next-group укажите период: --from ДАТА --to ДАТА"));
    if (a.Has("--form")) {
        // The text is compared after trimming, so " 2" passes but "02" or "5" does not; 0 is the
        // summary form.
        static const QStringList forms = {"0", "1", "2", "3", "4"};
        if (!forms.contains(a.Value("--form").trimmed()))
            return Usage(QStringLiteral("неверный номер формы \"%1\": нужна форма от 1 до 4 или 0 (сводная)").arg(a.Value("--form")));
        // At this point the trimmed text is one of the five listed strings, so toInt cannot fail.
        params.formNumber = a.Value("--form").trimmed().toInt();
    }
    if (a.Has("--emps-id")) {
        params.empsId = ParseToolKey(a.Value("--emps-id"), RowKeyMax);
        if (!params.empsId) return Usage(ToolKeyError(QStringLiteral("ключ назначения"), a.Value("--emps-id"), RowKeyMax));
    }
    params.variant = a.Value("--variant").trimmed();
    // --year is required and checked only for fund; other reports leave fundYear untouched even
    // when --year is given.
    if (def->name == QLatin1String("fund")) {
        if (!a.Has("--year")) return Usage(QStringLiteral("для расчёта фонда оплаты труда укажите год: --year ГГГГ"));
        bool ok = false;
        params.fundYear = a.Value("--year").trimmed().toInt(&ok);
        if (!ok || params.fundYear < 2000 || params.fundYear > 2100)
            return Usage(QStringLiteral("неверный год \"%1\": нужен год от 2000 до 2100").arg(a.Value("--year")));
    }
    if (a.Has("--percent")) {
        bool ok = false;
        // A comma is accepted as the decimal separator, so "12,5" becomes 12.5. isfinite catches
        // NaN, for which both range comparisons are false.
        params.fundIncreasePercent = a.Value("--percent").trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok || !std::isfinite(params.fundIncreasePercent) || params.fundIncreasePercent < -100 ||
            params.fundIncreasePercent > 1000)
            return Usage(QStringLiteral("неверный процент увеличения фонда \"%1\": нужно число от -100 до 1000").arg(a.Value("--percent")));
    }
    if (a.Has("--dep")) {
        params.department = ParseToolKey(a.Value("--dep"), RowKeyMax);
        if (!params.department) return Usage(ToolKeyError(QStringLiteral("ключ подразделения"), a.Value("--dep"), RowKeyMax));
    }
    // orgGiven chooses the query below: with --org only that organisation is accepted, without it
    // the lowest key is taken.
    const bool orgGiven = a.Has("--org");
    if (orgGiven) {
        params.organisationKey = int(ParseToolKey(a.Value("--org"), OrganisationKeyMax));
        if (!params.organisationKey)
            return Usage(ToolKeyError(QStringLiteral("ключ организации"), a.Value("--org"), OrganisationKeyMax));
    }
    const QString dbName = a.positional[1];

    std::unique_ptr<QGuiApplication> app;
    // Fails only when a non-GUI application object already exists.
    if (!EnsureGuiApplication(app)) return Fail(QStringLiteral("Для построения отчёта нужен QGuiApplication"));

    // A template that exists but cannot be read is an error here: a blank PDF would pass for a report.
    QString templatePath;
    try {
        templatePath = ReportTemplatePath(ReportTemplateName(*def, params));  // refuses an unknown variant
    } catch (const std::exception &e) {
        return Fail(QString::fromUtf8(e.what()));
    }
    TemplateLoadResult loaded;
    // Only PDF reads the template; Excel output goes through the sheet function, though the
    // variant is still checked above for both.
    if (!pdf.isEmpty()) {
        if (!QFileInfo::exists(templatePath))
            return Fail(QStringLiteral("Нет шаблона %1").arg(QDir::toNativeSeparators(templatePath)));
        loaded = LoadReportTemplate(templatePath);
        if (!loaded.error.isEmpty())
            return Fail(QStringLiteral("Шаблон %1 не читается: %2").arg(QDir::toNativeSeparators(templatePath), loaded.error));
        // what the engine would skip (an element or attribute it does not know) leaves out part
        // of the report: here that is an error, not a PDF that looks complete
        if (!loaded.warnings.isEmpty())
            return Fail(QStringLiteral("Шаблон %1 содержит ошибки:\n%2").arg(QDir::toNativeSeparators(templatePath), loaded.warnings.join('\n')));
        // An empty name or title in the template falls back to the report definition's values.
        if (loaded.tpl.name.isEmpty()) loaded.tpl.name = def->templateName;
        if (loaded.tpl.title.isEmpty()) loaded.tpl.title = def->title;
    }

    try {
        Database db;
        db.Attach(ToolConnection(dbName));
        ReportDataSet data;
        {
            // the organisation and every row of the report from one moment of the database
            SnapshotTransaction tr(db);
            // Without --org the rows are ordered by key and only the first is fetched, which gives
            // the organisation with the lowest key.
            Statement st(tr, orgGiven
                ? "SELECT DEP_ID_INTERNAL, DEP_DEF FROM DEPARTMENT WHERE DEP_PARENT = 0 AND DEP_ID_INTERNAL = :DEP_ID_INTERNAL"
                : "SELECT DEP_ID_INTERNAL, DEP_DEF FROM DEPARTMENT WHERE DEP_PARENT = 0 ORDER BY DEP_ID_INTERNAL");
            if (orgGiven) st.Set("DEP_ID_INTERNAL", params.organisationKey);
            st.Open();
            if (!st.Fetch()) {
                // Returns without Commit or Detach; cleanup is left to the destructors of tr and
                // db.
                return Fail(orgGiven ? QStringLiteral("В базе нет организации с ключом %1").arg(params.organisationKey)
                                     : QStringLiteral("В базе нет ни одной организации"));
            }
            // The key is read back from the row so that, without --org, params holds the chosen
            // organisation's key and name before build runs.
            params.organisationKey = st.Get(0).toInt();
            params.organisationName = st.Get(1).toString();
            st.Close();
            // build fills data from the same snapshot; a DbError or other std::exception it throws
            // reaches the handlers at the end.
            def->build(tr, params, data);
            tr.Commit();
        }
        db.Detach();

        // From here on a termination signal (the client library took them while attached)
        // stops the work between pages and leaves no file.
        const std::atomic<bool> &stop = CatchStopSignals();
        auto interrupted = [&](const QString &file) {
            return Fail(QStringLiteral("Построение отчёта прервано сигналом %1, файл %2 не записан")
                            .arg(StopSignalNumber())
                            .arg(QDir::toNativeSeparators(file)));
        };
        if (!pdf.isEmpty()) {
            LayoutOptions options;
            options.today = params.date;
            // The layout reads the stop flag through options.cancel, which is how a signal can end
            // the PDF between pages.
            options.cancel = &stop;
            QStringList problems;
            // pages go into the file as they are laid out: a long list never sits whole in memory
            const PdfLayoutResult r = LayoutReportToPdf(loaded.tpl, data, options, pdf, [&](const PreparedReport &head) {
                problems = head.warnings;
                return problems.isEmpty();
            });
            if (!problems.isEmpty())
                return Fail(QStringLiteral("Шаблон %1 не подходит к данным отчёта:\n%2")
                                .arg(QDir::toNativeSeparators(templatePath), problems.join('\n')));
            // stop is tested as well as r.stopped, so a signal noted after the layout finished
            // still counts as an interruption.
            if (r.stopped || stop) return interrupted(pdf);
            if (!r.written) return Fail(r.error);
            ToolOut() << QStringLiteral("%1: %2 стр. -> %3\n").arg(def->name).arg(r.pages).arg(QDir::toNativeSeparators(pdf));
        } else {
            SheetWriter sheet;
            def->sheet(data, params, sheet);
            data = ReportDataSet();  // the sheet holds what it needs: free the lists before the file is made
            // For Excel the flag is checked once, after the sheet is filled and before Save, so a
            // signal during the sheet function is noticed only here.
            if (stop) return interrupted(xlsx);
            QString err;
            if (!sheet.Save(xlsx, &err)) return Fail(err);
            ToolOut() << QStringLiteral("%1 -> %2\n").arg(def->name, QDir::toNativeSeparators(xlsx));
        }
        ToolOut().flush();
        return ToolOk;
    } catch (const DbError &e) {
        return Fail(QStringLiteral("Не удалось построить отчёт по базе %1:\n%2").arg(dbName, e.text()));
    } catch (const std::exception &e) {
        return Fail(QString::fromUtf8(e.what()));
    }
}
