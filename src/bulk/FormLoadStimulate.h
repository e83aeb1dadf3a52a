#pragma once
// "Загрузка надбавок": the one-time conversion of the previous version's allowance columns into
// allowance rows, for every organisation of the database (LoadStimulate::Convert).
#include <QWidget>

class DMVirmena;
class QPushButton;

class FormLoadStimulate : public QWidget {
    Q_OBJECT

public:
    explicit FormLoadStimulate(DMVirmena &dm, QWidget *parent = nullptr);

    void NExecuteClick();

    QPushButton *NExecute = nullptr;
    QPushButton *NClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    DMVirmena &m_dm;
};
