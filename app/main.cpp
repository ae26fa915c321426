// The program: the application object on the desktop's services, started with the command line.
#include <string>
#include <vector>

#include "app/CTarnixApp.h"
#include "ui/platform/Application.h"

int main(int argc, char** argv)
{
    ui::Application application(argc, argv);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    CTarnixApp program;
    if (!program.InitInstance(arguments)) {
        program.ExitInstance();
        return 1;
    }
    const int result = program.Run();
    program.ExitInstance();
    return result;
}
