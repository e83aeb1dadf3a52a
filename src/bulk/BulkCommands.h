#pragma once
// Registers the bulk windows in the main menu's command table: "Индексация окладов",
// "Групповая обработка доплат" and the hidden "Загрузка доплат из предыдущей версии".
void RegisterBulkCommands();
