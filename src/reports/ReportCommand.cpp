/*
 * Runs the tool's report subcommand. It first parses and checks the arguments into ReportParams
 * and makes sure a GUI application object exists. It then attaches to the database named on the
 * command line, picks the organisation and builds the report data in one snapshot. Output is
 * either a PDF through the report's template or an xlsx file through its sheet builder. Exit code
 * 0 means success, 1 a rejected value or a runtime error, and 2 a usage problem.
 */
#include "reports/ReportCommand.h"
#include "db/Database.h"
#include "reports/ReportRegistry.h"
#include "reports/engine/PageRenderer.h"
#include "reports/engine/TemplateLoader.h"
#include "reports/xlsx/SheetWriter.h"
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <memory>

namespace {

QTextStream &Out()
{
    // One stream per process, created on first use; callers flush explicitly before they return.
    static QTextStream s(stdout);
    return s;
}

QTextStream &Err()
{
    static QTextStream s(stderr);
    return s;
}

// Prints the problem when one is given, then the full usage text, and returns exit code 2.
int Usage(const QString &problem = {})
{
    if (!problem.isEmpty()) Err() << problem << "\n";
    Err() << "Использование:\n"
             "  virmena-db report --list\n"
             "  virmena-db report ИМЯ БАЗА [--org КЛЮЧ] [--date ДД.ММ.ГГГГ | ГГГГ-ММ-ДД] [--form 0..4] [--emps-id КЛЮЧ]\n"
             "                    [--variant normal|short|full] [--from ДАТА --to ДАТА] [--year ГГГГ] [--percent П] [--dep КЛЮЧ]\n"
             "                    (--pdf ФАЙЛ | --xlsx ФАЙЛ)\n"
             "  --from и --to - период списка next-group; --dep - подразделение (с подчиненными) списка emp-by-post;\n"
             "  --year, --percent (10, если не указан) и --dep (подразделение с подчиненными) - для отчета fund.\n"
             "Пользователь и пароль берутся из VIRMENA_USER и VIRMENA_PASSWORD (или ISC_USER и ISC_PASSWORD).\n";
    Err().flush();
    return 2;
}

// Prints the text and returns exit code 1, for values that parse but are rejected and for runtime
// errors.
int Fail(const QString &text)
{
    Err() << text << "\n";
    Err().flush();
    return 1;
}

// Fonts and PDF need a GUI application object, but no screen.
bool EnsureGuiApplication(std::unique_ptr<QGuiApplication> &owned)
{
    // True when a GUI application object already exists, false when another kind of application
    // object exists (a second one cannot be created); otherwise creates one owned by `owned`.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return true;
    if (QCoreApplication::instance()) return false;
    // Uses the offscreen platform unless the environment already chooses one, so no display is
    // needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static, because QGuiApplication keeps references to argc and argv for its whole lifetime.
    static int argc = 1;
    static char name[] = "virmena-db";
    static char *argv[] = {name, nullptr};
    owned = std::make_unique<QGuiApplication>(argc, argv);
    return true;
}

} // namespace

int RunReportCommand(const QStringList &args)
{
    // --list counts only as the sole argument; anywhere else it falls into the unknown-option
    // branch below.
    if (args.size() == 1 && args[0] == "--list") {
        for (const auto *d : ReportRegistry::Instance().All())
            Out() << d->name.leftJustified(16) << ' ' << d->title << (d->sheet ? QStringLiteral(" (PDF, Excel)") : QString(" (PDF)")) << "\n";
        Out().flush();
        return 0;
    }
    QStringList positional;
    QString orgText, dateText, pdf, xlsx, formText, empsText, variantText, fromText, toText, yearText, percentText, depText;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Takes the next argument as the option's value and moves i past it, returning false when
        // the option is the last argument.
        auto value = [&](QString &target) {
            if (i + 1 >= args.size()) return false;
            target = args[++i];
            return true;
        };
        bool ok = true;
        if (a == "--org") ok = value(orgText);
        else if (a == "--date") ok = value(dateText);
        else if (a == "--pdf") ok = value(pdf);
        else if (a == "--xlsx") ok = value(xlsx);
        else if (a == "--form") ok = value(formText);
        else if (a == "--emps-id") ok = value(empsText);
        else if (a == "--variant") ok = value(variantText);
        else if (a == "--from") ok = value(fromText);
        else if (a == "--to") ok = value(toText);
        else if (a == "--year") ok = value(yearText);
        else if (a == "--percent") ok = value(percentText);
        else if (a == "--dep") ok = value(depText);
        else if (a.startsWith("--")) return Usage(QStringLiteral("Неизвестный параметр %1").arg(a));
        else positional << a;
        if (!ok) return Usage(QStringLiteral("После %1 нужно значение").arg(a));
    }
    // Exactly the report name and the database must remain: "report fund base.fdb --year 2024
    // --pdf f.pdf" leaves {fund, base.fdb}.
    if (positional.size() != 2) return Usage();
    // Exactly one output is required, so giving both or neither is a usage error.
    if (pdf.isEmpty() == xlsx.isEmpty()) return Usage(QStringLiteral("Укажите одно из --pdf ФАЙЛ или --xlsx ФАЙЛ"));

    const ReportDefinition *def = ReportRegistry::Instance().Find(positional[0]);
    if (!def) return Fail(QStringLiteral("Нет отчета \"%1\"; список отчетов: virmena-db report --list").arg(positional[0]));
    // Excel output is accepted only for reports whose definition has a sheet builder.
    if (!xlsx.isEmpty() && !def->sheet) return Fail(QStringLiteral("Отчет \"%1\" не выводится в Excel").arg(def->name));

    ReportParams params;
    // Tries dd.MM.yyyy first and then yyyy-MM-dd; when neither matches, the result is an invalid
    // QDate.
    auto parseDate = [](const QString &text) {
        QDate d = QDate::fromString(text, "dd.MM.yyyy");
        return d.isValid() ? d : QDate::fromString(text, "yyyy-MM-dd");
    };
    // Every date given is checked before any is stored, so a bad --to is reported even when --from
    // is valid.
    for (const QString *text : {&dateText, &fromText, &toText}) {
        if (!text->isEmpty() && !parseDate(*text).isValid())
            return Fail(QStringLiteral("Неверная дата \"%1\": нужна ДД.ММ.ГГГГ или ГГГГ-ММ-ДД").arg(*text));
    }
    // When both --date and --from are given, the --from value assigned next takes their place.
    if (!dateText.isEmpty()) params.date = parseDate(dateText);
    // a period: its first day travels as the report date
    if (!fromText.isEmpty()) params.date = parseDate(fromText);
    if (!toText.isEmpty()) params.dateEnd = parseDate(toText);
    // next-group needs both ends of its period.
    if (def->name == QLatin1String("next-group") && (fromText.isEmpty() || toText.isEmpty()))
        return Usage(QStringLiteral("Для списка next-group укажите период: --from ДАТА --to ДАТА"));
    if (!formText.isEmpty()) {
        bool ok = false;
        params.formNumber = formText.toInt(&ok);
        // 0 selects the summary list and 1..4 a single form.
        if (!ok || params.formNumber < 0 || params.formNumber > 4)
            return Fail(QStringLiteral("Неверный номер формы \"%1\": нужна форма от 1 до 4 или 0 (сводная)").arg(formText));
    }
    if (!empsText.isEmpty()) {
        bool ok = false;
        params.empsId = empsText.toLongLong(&ok);
        if (!ok || params.empsId <= 0) return Fail(QStringLiteral("Неверный ключ назначения \"%1\"").arg(empsText));
    }
    params.variant = variantText;
    // Only the fund report requires a year, limited to 2000..2100; --percent and --dep are read
    // for any report.
    if (def->name == QLatin1String("fund")) {
        if (yearText.isEmpty()) return Usage(QStringLiteral("Для расчета фонда оплаты труда укажите год: --year ГГГГ"));
        bool ok = false;
        params.fundYear = yearText.toInt(&ok);
        if (!ok || params.fundYear < 2000 || params.fundYear > 2100)
            return Fail(QStringLiteral("Неверный год \"%1\": нужен год от 2000 до 2100").arg(yearText));
    }
    if (!percentText.isEmpty()) {
        bool ok = false;
        // Accepts a decimal comma, so "7,5" is read as 7.5.
        params.fundIncreasePercent = QString(percentText).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok) return Fail(QStringLiteral("Неверный процент увеличения фонда \"%1\"").arg(percentText));
    }
    if (!depText.isEmpty()) {
        bool ok = false;
        params.department = depText.toLongLong(&ok);
        if (!ok || params.department <= 0) return Fail(QStringLiteral("Неверный ключ подразделения \"%1\"").arg(depText));
    }
    // Without --org, the organisation with the lowest key is picked below.
    bool orgGiven = !orgText.isEmpty();
    if (orgGiven) {
        bool ok = false;
        params.organisationKey = orgText.toInt(&ok);
        if (!ok || params.organisationKey <= 0) return Fail(QStringLiteral("Неверный ключ организации \"%1\"").arg(orgText));
    }

    std::unique_ptr<QGuiApplication> app;
    // Created before the database is attached; an application object owned here is destroyed when
    // this function returns.
    if (!EnsureGuiApplication(app)) return Fail(QStringLiteral("Для построения отчета нужен QGuiApplication"));

    try {
        Database db;
        ConnectionParams cp;
        cp.databaseName = positional[1];
        // the same credentials as every other command of the tool
        cp.userName = qEnvironmentVariable("VIRMENA_USER", qEnvironmentVariable("ISC_USER", "SYSDBA"));
        // When neither variable is set, the password stays empty.
        cp.password = qEnvironmentVariable("VIRMENA_PASSWORD", qEnvironmentVariable("ISC_PASSWORD"));
        db.Attach(cp);
        {
            // The transaction lives in its own block, so it ends before BuildReportData opens the
            // report's snapshot transaction.
            Transaction tr(db, Transaction::Kind::Read);
            // Organisations are the top-level departments (DEP_PARENT = 0); with --org the key
            // must belong to one of them.
            Statement st(tr, orgGiven
                ? "SELECT DEP_ID_INTERNAL, DEP_DEF FROM DEPARTMENT WHERE DEP_PARENT = 0 AND DEP_ID_INTERNAL = :DEP_ID_INTERNAL"
                : "SELECT DEP_ID_INTERNAL, DEP_DEF FROM DEPARTMENT WHERE DEP_PARENT = 0 ORDER BY DEP_ID_INTERNAL");
            if (orgGiven) st.Set("DEP_ID_INTERNAL", params.organisationKey);
            st.Open();
            if (!st.Fetch()) {
                return Fail(orgGiven ? QStringLiteral("В базе нет организации с ключом %1").arg(params.organisationKey)
                                     : QStringLiteral("В базе нет ни одной организации"));
            }
            // The key read back is the one used from here on, also when --org supplied it.
            params.organisationKey = st.Get(0).toInt();
            params.organisationName = st.Get(1).toString();
        }
        ReportDataSet data = BuildReportData(*def, db, params);
        // Detached as soon as the data are built, because laying out the template or writing the
        // sheet reads only the data set.
        db.Detach();

        if (!pdf.isEmpty()) {
            // Checked here so that a missing template is an error; PrepareReport would otherwise
            // produce a report without pages.
            const QString templatePath = ReportTemplatePath(ReportTemplateName(*def, params));
            if (!QFileInfo::exists(templatePath))
                return Fail(QStringLiteral("Нет шаблона %1").arg(QDir::toNativeSeparators(templatePath)));
            QStringList problems;
            PreparedReport rep = PrepareReport(*def, data, params, &problems);
            // Template problems are printed as warnings and the export still goes ahead.
            for (const QString &p : problems) Err() << QStringLiteral("Шаблон: ") << p << "\n";
            Err().flush();
            QString err;
            if (!ExportReportToPdf(rep, pdf, &err)) return Fail(err);
            Out() << QStringLiteral("%1: %2 стр. -> %3\n").arg(def->name).arg(rep.PageCount()).arg(QDir::toNativeSeparators(pdf));
        } else {
            SheetWriter sheet;
            // def->sheet is set here, since the xlsx case was checked against it above.
            def->sheet(data, params, sheet);
            QString err;
            if (!sheet.Save(xlsx, &err)) return Fail(err);
            Out() << QStringLiteral("%1 -> %2\n").arg(def->name, QDir::toNativeSeparators(xlsx));
        }
        Out().flush();
        return 0;
    } catch (const DbError &e) {
        return Fail(e.text());
    } catch (const std::exception &e) {
        return Fail(QString::fromUtf8(e.what()));
    }
}
