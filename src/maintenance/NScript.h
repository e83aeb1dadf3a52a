#pragma once
// "Обновление структур из скриптов": the user chooses an update script, it runs on the
// session's write transaction, the outcome is shown, and once the message is closed the run is
// written to the executed-script log. The run and its log row are the same code virmena-db
// script uses.
class DMVirmena;
class QWidget;

void NScriptClick(DMVirmena &dm, QWidget *owner);
