// The staged rows of every report of the program on the demonstration database, kept as CSV
// files in tests/reports/expected and compared here: a change in a figure shows as a diff a
// reviewer can read. After a deliberate change, scripts/regenerate-report-rows.sh writes the
// files again (this test with VIRMENA_REGENERATE_REPORT_ROWS=1); review and commit the diff.
#include "db/Database.h"
#include "fixtures/SchemaDb.h"
#include "reports/ReportRegistry.h"
#include "schema/DemoData.h"
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

const QDate ReferenceDate(DemoFacts::ReferenceYear, DemoFacts::ReferenceMonth, DemoFacts::ReferenceDay);

bool Regenerating() { return qEnvironmentVariableIsSet("VIRMENA_REGENERATE_REPORT_ROWS"); }

QString CsvField(const Value &v)
{
    QString s = v.type() == Value::Type::Date ? v.toDate().toString(Qt::ISODate) : v.toString();
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n'))
        || s.contains(QLatin1Char('\r')))
        s = QLatin1Char('"') + s.replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
    return s;
}

// Every data set of the run in the order the builder made them: a "#" line with its name, the
// field names, then one line per row.
QString RowsAsCsv(const ReportDataSet &data)
{
    QString out;
    QTextStream s(&out);
    for (const auto &source : data.All()) {
        s << "# " << source->Name() << '\n' << source->FieldNames().join(QLatin1Char(',')) << '\n';
        const int fields = int(source->FieldNames().size());
        for (int r = 0; r < source->RowCount(); ++r) {
            source->SetRow(r);
            for (int f = 0; f < fields; ++f) s << (f ? "," : "") << CsvField(source->FieldValue(f));
            s << '\n';
        }
    }
    return out;
}

QString ExpectedPath(const QString &name) { return QStringLiteral(VIRMENA_EXPECTED_ROWS_DIR "/") + name + ".csv"; }

// Compares with the kept file (or writes it when regenerating); reports the first line that differs.
void CompareWithKept(const QString &name, const QString &actual)
{
    SCOPED_TRACE(name.toStdString());
    QFile file(ExpectedPath(name));
    if (Regenerating()) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.fileName().toStdString();
        file.write(actual.toUtf8());
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly))
        << "no kept rows " << file.fileName().toStdString() << ": run scripts/regenerate-report-rows.sh";
    const QString expected = QString::fromUtf8(file.readAll());
    if (expected == actual) return;
    const QStringList e = expected.split(QLatin1Char('\n')), a = actual.split(QLatin1Char('\n'));
    for (int i = 0; i < std::max(e.size(), a.size()); ++i) {
        const QString el = i < e.size() ? e[i] : QStringLiteral("<end>"), al = i < a.size() ? a[i] : QStringLiteral("<end>");
        if (el != al) {
            ADD_FAILURE() << "line " << i + 1 << "\n  kept:  " << el.toStdString() << "\n  built: " << al.toStdString();
            return;
        }
    }
}

std::vector<int64_t> FirstAssignments(Database &db, int org, int count)
{
    Transaction tr(db, Transaction::Kind::Read);
    Statement st(tr, QStringLiteral("SELECT FIRST 3 S.EMPS_ID FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID "
                                    "WHERE E.DEP_ID_INTERNAL = :ORG ORDER BY S.EMPS_ID"));
    st.Set(QStringLiteral("ORG"), org);
    st.Open();
    std::vector<int64_t> keys;
    while (st.Fetch() && int(keys.size()) < count) keys.push_back(st.Get(0).toInt64());
    st.Close();
    tr.Commit();
    return keys;
}

} // namespace

TEST(ReportRows, EveryReportOfBothDemoOrganisationsAsKept)
{
    SchemaTempDb db(SchemaTempDb::Content::Demo);
    ASSERT_EQ(db.Organisations().size(), 2u);
    if (Regenerating()) QDir().mkpath(QStringLiteral(VIRMENA_EXPECTED_ROWS_DIR));
    for (size_t o = 0; o < db.Organisations().size(); ++o) {
        const int org = db.Organisations()[o];
        const QString orgTag = QStringLiteral("-org%1").arg(o + 1);
        for (const ReportDefinition *def : ReportRegistry::Instance().All()) {
            // the variants a report has: the tarification list per form, the card per assignment
            std::vector<std::pair<QString, ReportParams>> runs;
            ReportParams p;
            p.organisationKey = org;
            p.date = ReferenceDate;
            if (def->name == QLatin1String("tarif")) {
                for (int form = 0; form <= 4; ++form) {
                    p.formNumber = form;
                    runs.emplace_back(QStringLiteral("-form%1").arg(form), p);
                }
            } else if (def->name == QLatin1String("card")) {
                const std::vector<int64_t> keys = FirstAssignments(db.Db(), org, 3);
                for (size_t k = 0; k < keys.size(); ++k) {
                    p.empsId = keys[k];
                    runs.emplace_back(QStringLiteral("-assignment%1").arg(k + 1), p);
                }
            } else if (def->name == QLatin1String("staff")) {
                for (const char *variant : {"normal", "short", "full"}) {
                    p.variant = QString::fromLatin1(variant);
                    runs.emplace_back(QLatin1Char('-') + p.variant, p);
                }
            } else if (def->name == QLatin1String("fund")) {
                // the fund of the reference year (assignments current on its 1 January)
                p.fundYear = ReferenceDate.year();
                runs.emplace_back(QString(), p);
            } else if (def->name == QLatin1String("next-group")) {
                p.dateEnd = ReferenceDate.addYears(1);
                runs.emplace_back(QString(), p);
            } else {
                runs.emplace_back(QString(), p);
            }
            for (const auto &[variant, params] : runs)
                CompareWithKept(def->name + variant + orgTag, RowsAsCsv(BuildReportData(*def, db.Db(), params)));
        }
    }
}
