/*
 * Holds the table of virmena-db commands, each with a name, a usage line, a summary, a run
 * function and optional details, and dispatches on that table. RunTool prints the general help,
 * prints one command's help, or runs the matching command with the words after its name. The
 * general help is built from the same table, so an entry added there is listed and becomes
 * runnable at once.
 */
#include "tools/ToolCommands.h"
#include "tools/ToolSupport.h"
#include "tools/PayCommand.h"
#include "tools/ReportCommand.h"

const std::vector<ToolCommand> &ToolCommandTable()
{
    // A function-local static built on first call. Its order is both the order of the help listing
    // and the order in which RunTool matches names; entries with four fields leave details at its
    // default, which RunTool tests before printing.
    static const std::vector<ToolCommand> table = {
        {"create", "DB [--org NAME]", "создать базу: структура, постоянные строки и одна организация", RunCreateCommand},
        {"demo", "DB [--size demo|large [--scale N]]", "создать базу с демонстрационными данными", RunDemoCommand},
        {"backup", "DB FILE [--replace]", "создать резервную копию базы средствами сервера", RunBackupCommand},
        {"restore", "FILE DB [--replace]", "восстановить базу из резервной копии", RunRestoreCommand},
        {"script", "DB FILE", "выполнить скрипт обновления структуры и записать его в журнал", RunScriptCommand,
         "Скрипт читается в кодировке 1251; файл в UTF-8 (с меткой порядка байтов или без неё) распознаётся сам.\n"
         "В отличие от интерактивной программы сервера (isql):\n"
         "  - автоматическое подтверждение изменений структуры (SET AUTODDL) в начале выключено:\n"
         "    изменения структуры вступают в силу на COMMIT скрипта или по окончании скрипта;\n"
         "  - при ошибке выполнение останавливается, а операторы, выполненные до неё, не отменяются:\n"
         "    они подтверждаются вместе со строкой журнала выполненных скриптов.\n"
         "Каждый запуск, успешный или нет, оставляет строку в журнале (SCRIPTFULFIL)."},
        {"pay", "DB --org KEY --date ДАТА [--vacancies]",
         "оплата каждого назначения на дату (и вакансий) в CSV для бухгалтерии", RunPayCommand},
        {"report",
         "NAME DB [--org KEY] [--date ДАТА] [--form 0..4] [--emps-id ID] [--variant normal|short|full]\n"
         "        [--from ДАТА --to ДАТА] [--year ГГГГ] [--percent П] [--dep КЛЮЧ] (--pdf FILE | --xlsx FILE) | --list",
         "построить отчёт программы без окна: в PDF или в файл Excel", RunReportCommand,
         "--from и --to - период списка next-group; --dep - подразделение (с подчинёнными) списка emp-by-post\n"
         "и отчёта fund; --year (обязателен) и --percent (10, если не указан) - для отчёта fund."},
        {"import-allowances", "DB",
         "перенести доплаты из столбцов предыдущей версии в таблицы доплат (один раз)", RunImportAllowancesCommand},
        {"export-employees", "DB --org KEY [--date ДАТА] FILE.xlsx [--replace]",
         "выгрузить работников, их должности на дату и надбавки в файл Excel в форме загрузки", RunExportEmployeesCommand,
         "Одна строка - одна должность, действующая на дату (по умолчанию сегодня). Существующий файл\n"
         "заменяется только с --replace; новый файл доступен только владельцу.\n"},
        {"import-employees", "DB --org KEY FILE [--create-missing] [--update-existing] [--check-only]",
         "загрузить работников, должности и надбавки из файла .xlsx или .csv", RunImportEmployeesCommand,
         "Каждая строка проверяется до записи; при любой ошибке ничего не записывается (код выхода 1),\n"
         "ошибки печатаются по одной в строке. Запись - одна транзакция.\n"
         "  --create-missing   добавить в справочники подразделения и должности, которых в них нет\n"
         "  --update-existing  изменить работников с табельными номерами, которые уже есть в организации\n"
         "                     (только заполненные в файле столбцы); без него такие строки пропускаются\n"
         "  --check-only       только проверить файл, ничего не записывая\n"},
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
    out << "\nДАТА - ГГГГ-ММ-ДД или ДД.ММ.ГГГГ. Ошибка в аргументах: код выхода 2; сбой: 1.\n"
        << "DB - имя базы, как его строит программа: путь к файлу (локально),\n"
        << "  СЕРВЕР:путь (TCP), \\\\СЕРВЕР\\путь (NamedPipe) или СЕРВЕР@путь (SPX).\n"
        << "Пользователь: VIRMENA_USER или ISC_USER (по умолчанию SYSDBA).\n"
        << "Пароль: VIRMENA_PASSWORD или ISC_PASSWORD; в командной строке не передаётся.\n";
    out.flush();
}
}

int RunTool(const QStringList &args)
{
    // With no arguments the help goes to standard output and the error to the error stream, with
    // the usage exit code.
    if (args.isEmpty()) {
        PrintHelp();
        ToolError(QStringLiteral("virmena-db: не указана команда. Использование: virmena-db КОМАНДА АРГУМЕНТЫ"));
        return ToolUsage;
    }
    // The help words are checked before the table, so a command named help could never be reached.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp();
        return ToolOk;
    }
    for (const ToolCommand &c : ToolCommandTable())
        if (args[0] == QLatin1String(c.name)) {
            // Per-command help is recognised only as the first word after the name; further on,
            // the word is passed to the command like any other.
            if (args.size() > 1 && (args[1] == "--help" || args[1] == "-h")) {
                ToolOut() << "virmena-db " << c.name << ' ' << c.usage << "\n    " << QString::fromUtf8(c.summary) << '\n';
                if (c.details) ToolOut() << '\n' << QString::fromUtf8(c.details);
                ToolOut().flush();
                return ToolOk;
            }
            // The command receives its arguments without its own name, which is what its parser's
            // positional count expects.
            return c.run(args.mid(1));
        }
    // Any unmatched first word, including an unknown option, is a usage error.
    ToolError(QStringLiteral("Неизвестная команда \"%1\". Список команд: virmena-db --help").arg(args[0]));
    return ToolUsage;
}
