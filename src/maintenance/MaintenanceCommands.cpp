/*
 * Registers the maintenance commands under their action names in the shared command table. The
 * script run is registered as a plain action; the script log, backup and restore are window
 * factories. Each one uses the DMVirmena singleton at the moment it is invoked.
 */
#include "maintenance/MaintenanceCommands.h"
#include "ui/CommandTable.h"
#include "session/DMVirmena.h"
#include "maintenance/BrowseScriptFilFil.h"
#include "maintenance/FormBackup.h"
#include "maintenance/FormRestore.h"
#include "maintenance/NScript.h"

void RegisterMaintenanceCommands()
{
    CommandTable &t = CommandTable::Instance();
    t.RegisterAction(QStringLiteral("NScript"), [](QWidget *owner) { NScriptClick(DMVirmena::Instance(), owner); });
    // Unlike the backup and restore windows, the script log window ignores the owner and is
    // created without a parent.
    t.RegisterWindow(QStringLiteral("NScriptFulFil"), [](QWidget *) { return new BrowseScriptFilFil(DMVirmena::Instance()); });
    t.RegisterWindow(QStringLiteral("NBackup"), [](QWidget *owner) { return new FormBackup(DMVirmena::Instance(), owner); });
    t.RegisterWindow(QStringLiteral("NRestore"), [](QWidget *owner) { return new FormRestore(DMVirmena::Instance(), owner); });
}
