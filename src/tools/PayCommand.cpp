#include "tools/PayCommand.h"
#include "db/Database.h"
#include "tariff/BatchTariffSource.h"
#include "tariff/OrganisationPay.h"
#include "tariff/TariffSettings.h"
#include <QDate>
#include <QTextStream>
#include <cstdio>

namespace {
int Fail(QTextStream &err, const QString &message)
{
    err << message << '\n';
    err.flush();
    return 2;
}

QString Usage()
{
    return QStringLiteral("Использование: virmena-db pay БАЗА --org КЛЮЧ --date ГГГГ-ММ-ДД [--vacancies]");
}
}

int RunPayCommand(const QStringList &args)
{
    QTextStream out(stdout), err(stderr);
    return RunPayCommand(args, out, err);
}

int RunPayCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString database, orgText, dateText;
    bool vacancies = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--org") || a == QLatin1String("--date")) {
            if (i + 1 >= args.size()) return Fail(err, QStringLiteral("Не указано значение %1\n").arg(a) + Usage());
            (a == QLatin1String("--org") ? orgText : dateText) = args[++i];
        } else if (a == QLatin1String("--vacancies")) {
            vacancies = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            return Fail(err, QStringLiteral("Неизвестный параметр: %1\n").arg(a) + Usage());
        } else if (database.isEmpty()) {
            database = a;
        } else {
            return Fail(err, QStringLiteral("Лишний параметр: %1\n").arg(a) + Usage());
        }
    }
    if (database.isEmpty()) return Fail(err, QStringLiteral("Не указана база данных\n") + Usage());
    if (orgText.isEmpty()) return Fail(err, QStringLiteral("Не указан ключ организации (--org)\n") + Usage());
    if (dateText.isEmpty()) return Fail(err, QStringLiteral("Не указана дата (--date)\n") + Usage());
    bool ok = false;
    const int org = orgText.toInt(&ok);
    if (!ok || org < 1 || org > 32767) return Fail(err, QStringLiteral("Неверный ключ организации: %1").arg(orgText));
    const QDate date = QDate::fromString(dateText, Qt::ISODate);
    if (!date.isValid() || dateText.size() != 10)
        return Fail(err, QStringLiteral("Неверная дата: %1 (нужна ГГГГ-ММ-ДД)").arg(dateText));

    try {
        ConnectionParams params;
        params.databaseName = database;
        // Credentials of a server connection come from the usual Firebird environment, never
        // from the command line (where other users could read them).
        const QString user = qEnvironmentVariable("ISC_USER");
        if (!user.isEmpty()) params.userName = user;
        params.password = qEnvironmentVariable("ISC_PASSWORD");
        Database db;
        db.Attach(params);
        std::vector<PayLine> lines;
        {
            Transaction tr(db, Transaction::Kind::Read);
            const Value found = QueryValue(tr,
                QStringLiteral("SELECT DEP_ID FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND DEP_PARENT = 0"),
                {{QStringLiteral("DEP_ID_INTERNAL"), org}});
            if (found.isNull()) return Fail(err, QStringLiteral("Организация с ключом %1 не найдена").arg(org));
            BatchTariffSource source(LoadTariffData(tr, org));
            lines = ComputeOrganisationPay(tr, org, date, vacancies, source, ReadTariffSettings(tr, org)).lines;
            tr.Commit();
        }
        db.Detach();
        WritePayCsv(lines, out);
        out.flush();
        return 0;
    } catch (const DbError &e) {
        return Fail(err, QStringLiteral("Ошибка базы данных: %1").arg(e.text()));
    }
}
