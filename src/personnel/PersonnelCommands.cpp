/*
 * Binds two command names in the command table to factories: one builds the employee list browser
 * and the other builds the employee load form, both over the DMVirmena instance.
 */
#include "personnel/PersonnelCommands.h"
#include "ui/CommandTable.h"
#include "session/DMVirmena.h"
#include "personnel/BrowseEmpList.h"
#include "personnel/FormLoadEmployees.h"

void RegisterPersonnelCommands()
{
    CommandTable::Instance().RegisterWindow(QStringLiteral("NEmpList"),
                                            [](QWidget *) -> QWidget * { return new BrowseEmpList(DMVirmena::Instance()); });
    CommandTable::Instance().RegisterWindow(QStringLiteral("NLoadEmployees"),
                                            [](QWidget *) -> QWidget * { return new FormLoadEmployees(DMVirmena::Instance()); });
}
