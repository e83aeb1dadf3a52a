#pragma once
// "Восстановление базы": a database file rebuilt from a backup by the server's restore
// service. A restore onto the database the session works in closes the session's connection
// (and the windows showing its data) first and opens it again afterwards, whatever the outcome.
#include "maintenance/ServiceWindow.h"

class QCheckBox;

class FormRestore : public ServiceWindow {
    Q_OBJECT

public:
    explicit FormRestore(DMVirmena &dm, QWidget *parent = nullptr);
    void NExecuteClick() override;

    QCheckBox *CBReplace = nullptr;  // "Заменить существующий файл базы"
};
