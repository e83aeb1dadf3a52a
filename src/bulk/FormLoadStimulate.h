#pragma once
// "Загрузка надбавок": the one-time conversion of the previous version's allowance columns into
// allowance rows, for every organisation of the database (LoadStimulate::Convert).
#include "ui/WindowFrame.h"

class QPushButton;

class FormLoadStimulate : public WindowFrame {
    Q_OBJECT

public:
    explicit FormLoadStimulate(DMVirmena &dm, QWidget *parent = nullptr);

    void NExecuteClick();

    QPushButton *NExecute = nullptr;
    QPushButton *NClose = nullptr;
};
