#pragma once
// The commands of "Сервис" / "Сервисные работы с базой" this folder serves: the update script,
// the executed-script log, backup and restore.
void RegisterMaintenanceCommands();
