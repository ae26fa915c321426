// The main of every user-interface test: the program's application object on the offscreen
// platform with the project's fonts. CTest sets both through the environment; a test binary started by hand gets
// the same defaults here.
#include <gtest/gtest.h>

#include "tests/ui/support/BuildFolders.h"
#include "ui/platform/Application.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("FONTCONFIG_FILE"))
        qputenv("FONTCONFIG_FILE", uitest::kFontConfig);
    ui::Application application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
