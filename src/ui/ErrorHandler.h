#pragma once
// The application's general error box. The database layer throws; every window action runs
// inside RunAction, which shows the server's own text (a DbError) or the failure's message
// and lets the window stay as it was. The application object catches whatever escapes an
// event handler the same way, so no failure ends the program.
#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

class QWidget;

// The text shown for a failure: the server's whole text for a database error.
QString ErrorText(const std::exception &e);
void ShowErrorBox(QWidget *parent, const std::exception &e);

// Runs the action; a failure is shown in the error box and false returned.
bool RunAction(QWidget *parent, const std::function<void()> &action);

class VirmenaApplication : public QApplication {
public:
    VirmenaApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // How long a shown tooltip stays before it hides again.
    void SetToolTipHideDelay(int ms) { m_toolTipDelay = ms; }
    int ToolTipHideDelay() const { return m_toolTipDelay; }

private:
    int m_toolTipDelay = -1;
};
