// The personnel tests' main: the windows need an application object; the program ends through
// QuitProcess so that the embedded engine stops before the process exits.
#include "db/Database.h"
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    QuitProcess(RUN_ALL_TESTS());
}
