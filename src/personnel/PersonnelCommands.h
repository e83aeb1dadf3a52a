#pragma once
// Registers the card index ("Картотека") in the main window's command table.
void RegisterPersonnelCommands();
