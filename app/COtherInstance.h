#pragma once
// Whether another process runs the same program file. Processes are told by the base name of
// their program file, compared in upper case; a process of another user that this one could not
// signal is not counted.
#include <string>

class COtherInstance {
public:
    // Results of countInstances.
    enum {
        NONE_FOUND = 0,
        ANOTHER_RUNS = 1,
        ENUMERATION_FAILED = 605,
        NAME_LENGTH_INVALID = 632,
    };
    static constexpr std::size_t MAX_NAME_LENGTH = 260;

    bool isAnotherInstanceRunning();
    // The program file's name without its folder, in upper case.
    static std::string getModuleName();
    // ANOTHER_RUNS when at least two processes (this one and one more) run a program file of
    // that name; any other result counts as none.
    static int countInstances(const std::string& moduleName);
};
