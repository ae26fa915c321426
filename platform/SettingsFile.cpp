#include "platform/SettingsFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

// One lock for every settings file of the process: changes are rare and small.
std::mutex g_writeMutex;

// Makes the file exist with owner-only permissions before its first write; the atomic write
// keeps the permissions of the file it replaces.
void createPrivately(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

}  // namespace

fs::path SettingsFile::folder()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/')
        return fs::path(configHome) / "volmara";
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "") / ".config" / "volmara";
}

fs::path SettingsFile::pathOf(Hive hive)
{
    return folder() / (hive == LocalMachine ? "machine.ini" : "settings.ini");
}

SettingsContents SettingsFile::read(std::string& problem) const
{
    problem.clear();
    std::error_code error;
    if (!fs::exists(m_path, error) && !error)
        return {};
    std::string bytes;
    if (const FileResult result = readWholeFile(m_path, kMaxFileBytes, bytes); !result) {
        problem = result.message;
        return {};
    }
    SettingsContents contents = SettingsContents::parse(bytes);
    if (contents.problems() != 0)
        problem = m_path.string() + ": " + std::to_string(contents.problems()) + " line(s) not understood";
    return contents;
}

FileResult SettingsFile::update(const std::function<bool(SettingsContents&)>& change)
{
    std::lock_guard<std::mutex> lock(g_writeMutex);
    std::string ignored;
    SettingsContents contents = read(ignored);
    const std::string before = contents.text();
    if (!change(contents))
        return {false, {}};
    // Windows store their settings each time they close, mostly unchanged, and every write waits
    // for the disk twice (the file and its folder): a file that would stay the same is left.
    if (contents.text() == before)
        return {true, {}};
    std::error_code error;
    if (m_path.has_parent_path())
        fs::create_directories(m_path.parent_path(), error);
    if (error)
        return {false, m_path.parent_path().string() + ": cannot create the folder: " + error.message()};
    createPrivately(m_path);
    return writeFileAtomically(m_path, contents.text());
}

}  // namespace platform
