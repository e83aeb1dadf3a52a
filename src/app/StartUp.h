#pragma once
// The start-up steps around the main window and the session.
class DMVirmena;
class QWidget;
class VirmenaApplication;

// Steps 2-4 right after the application object: decimal point ".", the title "Вирмена", the
// help file; also Qt's own texts in Russian and screen fonts for the Windows face names the
// windows ask for.
void PrepareApplication(VirmenaApplication &app);

// Step 6, the data module's start: connects to the database named in the settings file;
// when there is none, or it cannot be reached, says so and opens the connection dialog.
// False when the program must stop: the dialog was cancelled without a database reached.
bool StartDataModule(DMVirmena &dm, QWidget *dialogParent = nullptr);

// SIGTERM and SIGINT (kill, Ctrl+C, a logout) end the program as closing `mainWindow` does: open
// dialogs are cancelled, then the main window is closed. Called again once connected, since the
// database client library takes these signals for itself when it starts.
void EndOnTerminationRequest(QWidget *mainWindow);
