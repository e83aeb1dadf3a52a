#pragma once
// The small images of the directory windows' commands, drawn here so that every window shows
// the same ones whatever the desktop's icon theme.
#include <QIcon>

enum class CommandIcon { Add, Edit, Delete, Choose, Print, List, Exit, Tree, Save, Cancel };

QIcon MakeCommandIcon(CommandIcon kind);
