#pragma once
// Whether another instance of the program runs. Two checks, either of which refuses the start:
// - a lock on a file in the settings folder, held for the object's life: two programs that
//   share one settings folder (and so one settings file and, mostly, one show) see each other
//   whatever namespaces they run in, since the kernel keeps the lock on the file itself and
//   drops it with the process that held it, however that process ends;
// - a scan of the processes: one more process running a program file of the same base name,
//   compared in upper case, that this one could signal (a process of another user is not
//   counted).
#include <filesystem>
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

    COtherInstance() = default;
    // Gives the lock back.
    ~COtherInstance();
    COtherInstance(const COtherInstance&) = delete;
    COtherInstance& operator=(const COtherInstance&) = delete;

    // Takes the lock of the settings folder (when not held yet) and scans the processes.
    bool isAnotherInstanceRunning();
    // Takes the lock of the settings folder for the object's life; false only when another
    // holds it. A folder or file that cannot be created or locked lets the program start.
    bool lockSettingsFolder();
    // The lock file in the settings folder.
    static std::filesystem::path lockFilePath();

    // The program file's name without its folder, in upper case.
    static std::string getModuleName();
    // ANOTHER_RUNS when at least two processes (this one and one more) run a program file of
    // that name; any other result counts as none.
    static int countInstances(const std::string& moduleName);

private:
    int m_lockFile = -1;
};
