#include "personnel/PersonnelCommands.h"
#include "app/CommandTable.h"
#include "app/DMVirmena.h"
#include "personnel/BrowseEmpList.h"

void RegisterPersonnelCommands()
{
    CommandTable::Instance().RegisterWindow(QStringLiteral("NEmpList"),
                                            [](QWidget *) -> QWidget * { return new BrowseEmpList(DMVirmena::Instance()); });
}
