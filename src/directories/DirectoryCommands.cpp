/*
 * Ties each directory command name of the main menu to a factory that builds that directory's
 * window on the session's DMVirmena instance.
 */
#include "directories/DirectoryCommands.h"
#include "ui/CommandTable.h"
#include "session/DMVirmena.h"
#include "directories/BrowseDepartment.h"
#include "directories/BrowseProfession.h"
#include "directories/BrowseTypeStage.h"
#include "directories/SimpleDirectories.h"

namespace {
// The factory ignores the parent widget it is handed and builds each window without one, always on
// the DMVirmena singleton.
template <class W>
void Window(const char *command)
{
    CommandTable::Instance().RegisterWindow(QString::fromLatin1(command),
                                            [](QWidget *) -> QWidget * { return new W(DMVirmena::Instance()); });
}
}

void RegisterDirectoryCommands()
{
    Window<BrowseDepartment>("NDepartment");
    Window<BrowseDep>("NDep");
    Window<BrowsePKG>("NPKG");
    Window<BrowseQualificLevel>("NQualificLevel");
    Window<BrowseQualificCat>("NQualificCat");
    Window<BrowseETKS>("NGrade");
    Window<BrowseCategory>("NCategory");
    Window<BrowseProfession>("NProfession");
    Window<BrowseTypeStage>("NTypeStagey");
    Window<BrowseStage>("NStage");
    Window<BrowseGradeCoeff>("NGradeKoeff");
    Window<BrowseStimulate>("NStimulate");
    Window<BrowseCommission>("NComission");
}
