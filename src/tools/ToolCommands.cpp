#include "tools/ToolCommands.h"
#include "tools/ToolSupport.h"
#include "tools/PayCommand.h"
#include "reports/ReportCommand.h"

const std::vector<ToolCommand> &ToolCommandTable()
{
    static const std::vector<ToolCommand> table = {
        {"create", "DB [--org NAME]", "создать базу: структура, постоянные строки и одна организация", RunCreateCommand},
        {"demo", "DB [--size demo|large]", "создать базу с демонстрационными данными", RunDemoCommand},
        {"backup", "DB FILE", "создать резервную копию базы средствами сервера", RunBackupCommand},
        {"restore", "FILE DB [--replace]", "восстановить базу из резервной копии", RunRestoreCommand},
        {"script", "DB FILE", "выполнить скрипт обновления структуры и записать его в журнал", RunScriptCommand},
        {"pay", "DB --org KEY --date YYYY-MM-DD [--vacancies]",
         "оплата каждого назначения на дату (и вакансий) в CSV для бухгалтерии", RunPayCommand},
        {"report", "NAME DB [--org KEY] [--date ДД.ММ.ГГГГ] [--form 0..4] [--emps-id ID] (--pdf FILE | --xlsx FILE) | --list",
         "построить отчёт программы без окна: в PDF или в файл Excel", RunReportCommand},
        {"import-allowances", "DB",
         "перенести доплаты из столбцов предыдущей версии в таблицы доплат (один раз)", RunImportAllowancesCommand},
    };
    return table;
}

namespace {
void PrintHelp()
{
    QTextStream &out = ToolOut();
    out << "virmena-db: обслуживание базы данных Вирмены\n\n"
        << "Использование: virmena-db КОМАНДА АРГУМЕНТЫ\n\n";
    for (const ToolCommand &c : ToolCommandTable())
        out << "  " << c.name << ' ' << c.usage << "\n      " << QString::fromUtf8(c.summary) << '\n';
    out << "\nDB - имя базы, как его строит программа: путь к файлу (локально),\n"
        << "  СЕРВЕР:путь (TCP), \\\\СЕРВЕР\\путь (NamedPipe) или СЕРВЕР@путь (SPX).\n"
        << "Пользователь: VIRMENA_USER или ISC_USER (по умолчанию SYSDBA).\n"
        << "Пароль: VIRMENA_PASSWORD или ISC_PASSWORD; в командной строке не передаётся.\n";
    out.flush();
}
}

int RunTool(const QStringList &args)
{
    if (args.isEmpty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp();
        return args.isEmpty() ? ToolUsage : ToolOk;
    }
    for (const ToolCommand &c : ToolCommandTable())
        if (args[0] == QLatin1String(c.name)) {
            if (args.size() > 1 && (args[1] == "--help" || args[1] == "-h")) {
                ToolOut() << "virmena-db " << c.name << ' ' << c.usage << "\n    " << QString::fromUtf8(c.summary) << '\n';
                ToolOut().flush();
                return ToolOk;
            }
            return c.run(args.mid(1));
        }
    ToolError(QStringLiteral("Неизвестная команда \"%1\". Список команд: virmena-db --help").arg(args[0]));
    return ToolUsage;
}
