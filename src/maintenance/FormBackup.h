#pragma once
// "Создание резервной копии": the database saved into a backup file by the server's backup
// service, its report shown line by line. An existing backup file is replaced only when the user
// says so.
#include "maintenance/ServiceWindow.h"

class FormBackup : public ServiceWindow {
    Q_OBJECT

public:
    explicit FormBackup(DMVirmena &dm, QWidget *parent = nullptr);
    void NExecuteClick() override;
};
