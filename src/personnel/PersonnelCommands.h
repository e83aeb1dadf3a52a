#pragma once
// Registers the card index ("Картотека") and the load of employees from a file in the main window's command table.
void RegisterPersonnelCommands();
