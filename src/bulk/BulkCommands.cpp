/*
 * Registers the three bulk windows with the command table. Each factory ignores the parent widget
 * it is given and builds its window on the session's DMVirmena instance when the command runs.
 */
#include "bulk/BulkCommands.h"
#include "ui/CommandTable.h"
#include "session/DMVirmena.h"
#include "bulk/BrowseGroupStimul.h"
#include "bulk/BrowseIndexationRate.h"
#include "bulk/FormLoadStimulate.h"

void RegisterBulkCommands()
{
    CommandTable &t = CommandTable::Instance();
    t.RegisterWindow(QStringLiteral("NIndexRate"), [](QWidget *) { return new BrowseIndexationRate(DMVirmena::Instance()); });
    t.RegisterWindow(QStringLiteral("NGroupStimulate"),
                     [](QWidget *) { return new BrowseGroupStimul(DMVirmena::Instance()); });
    t.RegisterWindow(QStringLiteral("NLoadStimulate"), [](QWidget *) { return new FormLoadStimulate(DMVirmena::Instance()); });
}
