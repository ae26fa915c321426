#include "platform/SettingsFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

// One lock for every settings file of the process: changes are rare and small.
std::mutex g_writeMutex;

// The contents of each settings file as this process last read or wrote them, with what tells
// that version on disk from any other: the views read and write their settings dozens of times
// in a switch, and each use would otherwise read and parse the whole file again. Every write
// replaces the file by a new one (a new inode); an edit in place changes its times.
struct Version {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const Version& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// Only contents without problems are kept: a damaged file is read each time, so that its
// problem is told as the file now has it.
struct Remembered {
    Version version;
    SettingsContents contents;
};

std::mutex g_rememberedMutex;
std::map<fs::path, Remembered> g_remembered;

// The version of the file on disk; nothing when it cannot be told (missing, unreadable).
std::optional<Version> versionOf(const fs::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return Version{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

std::optional<Remembered> rememberedAt(const fs::path& path, const Version& version)
{
    std::lock_guard<std::mutex> lock(g_rememberedMutex);
    const auto found = g_remembered.find(path);
    if (found == g_remembered.end() || !(found->second.version == version))
        return std::nullopt;
    return found->second;
}

void remember(const fs::path& path, const std::optional<Version>& version, const SettingsContents& contents)
{
    std::lock_guard<std::mutex> lock(g_rememberedMutex);
    if (version && contents.problems() == 0)
        g_remembered[path] = Remembered{*version, contents};
    else
        g_remembered.erase(path);
}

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
    // Told before the file is read: a change meanwhile leaves the remembered contents under the
    // older version, and the next read reads the file again.
    const std::optional<Version> version = versionOf(m_path);
    if (version) {
        if (std::optional<Remembered> known = rememberedAt(m_path, *version))
            return std::move(known->contents);
    }
    remember(m_path, std::nullopt, {});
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
    remember(m_path, version, contents);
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
    const FileResult written = writeFileAtomically(m_path, contents.text());
    // Remembered as written, so that the next use reads nothing; a failed write forgets it.
    remember(m_path, written ? versionOf(m_path) : std::nullopt, contents);
    return written;
}

}  // namespace platform
