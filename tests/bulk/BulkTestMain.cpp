// The bulk tests' main: the application object first (the windows need it), the end through
// QuitProcess so that the embedded engine stops before the process exits.
#include "db/Database.h"
#include "platform/EmbeddedEngine.h"
#include "ui/UiTestSupport.h"
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    PrepareEmbeddedEngine();  // the engine in the mode the program and the tool run it
    TestApp();
    ::testing::InitGoogleTest(&argc, argv);
    QuitProcess(RUN_ALL_TESTS());
}
