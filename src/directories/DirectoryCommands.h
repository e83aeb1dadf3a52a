#pragma once
// Registers the reference directories in the main menu's command table.
void RegisterDirectoryCommands();
