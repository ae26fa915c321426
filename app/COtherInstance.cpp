#include "app/COtherInstance.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/SettingsFile.h"

namespace {

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The base name of a process's program file; "Unknown" when it cannot be read.
std::string programNameOf(const std::filesystem::path& processFolder)
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink(processFolder / "exe", error);
    return error ? std::string("Unknown") : program.filename().string();
}

} // namespace

COtherInstance::~COtherInstance()
{
    if (m_lockFile >= 0)
        ::close(m_lockFile);
}

bool COtherInstance::isAnotherInstanceRunning()
{
    if (!lockSettingsFolder())
        return true;
    return countInstances(getModuleName()) == ANOTHER_RUNS;
}

std::filesystem::path COtherInstance::lockFilePath() { return platform::SettingsFile::folder() / "instance.lock"; }

bool COtherInstance::lockSettingsFolder()
{
    if (m_lockFile >= 0)
        return true;
    const std::filesystem::path path = lockFilePath();
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    // Closed on exec: a browser started for the help must not keep the lock after the program.
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return true;
    // A lock of the open file, not of the process: a second object of this process is refused
    // like a second process.
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        const bool heldElsewhere = errno == EWOULDBLOCK;
        ::close(file);
        return !heldElsewhere;
    }
    m_lockFile = file;
    return true;
}

std::string COtherInstance::getModuleName()
{
    return upper(programNameOf("/proc/self"));
}

int COtherInstance::countInstances(const std::string& moduleName)
{
    if (moduleName.empty() || moduleName.size() > MAX_NAME_LENGTH) return NAME_LENGTH_INVALID;
    const std::string wanted = upper(moduleName);
    std::error_code error;
    std::filesystem::directory_iterator processes("/proc", error);
    if (error) return ENUMERATION_FAILED;
    int count = 0;
    for (const auto& entry : processes) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        if (upper(programNameOf(entry.path())) != wanted) continue;
        // Counted only when this process may signal it (the stand-in for terminate access).
        const auto pid = static_cast<pid_t>(std::stol(name));
        if (::kill(pid, 0) != 0) continue;
        if (++count == 2) return ANOTHER_RUNS;
    }
    return NONE_FOUND;
}
