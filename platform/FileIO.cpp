#include "platform/FileIO.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

FileResult failure(const fs::path& path, const char* what, int error)
{
    return {false, path.string() + ": " + what + (error != 0 ? std::string(": ") + std::strerror(error) : "")};
}

// Closes the descriptor on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now; false when the close reported an error (a delayed write error).
    bool close()
    {
        if (m_fd < 0)
            return true;
        const bool ok = ::close(m_fd) == 0;
        m_fd = -1;
        return ok;
    }

private:
    int m_fd;
};

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The file a write to path replaces: a symbolic link is followed, so that the link stays.
fs::path replacedFile(const fs::path& path)
{
    std::error_code error;
    if (fs::is_symlink(path, error)) {
        fs::path resolved = fs::canonical(path, error);
        if (!error)
            return resolved;
    }
    return path;
}

// Temporary files are named after the target, the writing process and a counter of the
// process's writes: ".NAME.tmpPID-N", hidden and beside the target.
std::string temporaryPrefix(const fs::path& target) { return "." + target.filename().string() + ".tmp"; }

// The process that named a temporary file of the prefix's target; 0 when the name is not one.
pid_t writerOf(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix))
        return 0;
    name.remove_prefix(prefix.size());
    const std::size_t dash = name.find('-');
    const auto isNumber = [](std::string_view text) {
        const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
        return !text.empty() && text.size() <= 10 && std::all_of(text.begin(), text.end(), isDigit);
    };
    if (dash == std::string_view::npos || !isNumber(name.substr(0, dash)) || !isNumber(name.substr(dash + 1)))
        return 0;
    uint64_t pid = 0;
    std::from_chars(name.data(), name.data() + dash, pid);
    return pid <= static_cast<uint64_t>(std::numeric_limits<pid_t>::max()) ? static_cast<pid_t>(pid) : 0;
}

// Whether the temporary file is abandoned: its writer no longer runs here, and no writer holds
// it locked (which a writer on another machine sharing the folder, or in another process
// namespace, does while it writes). Anything unsure counts as still in use.
bool isAbandoned(const fs::path& temporary, pid_t writer)
{
    if (writer <= 0 || ::kill(writer, 0) == 0 || errno != ESRCH)
        return false;
    FileDescriptor fd(::open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info;
    return fd.valid() && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

// The same as removeAbandonedTemporaries, for the file a write replaces.
void removeAbandonedTemporariesOf(const fs::path& target)
{
    const std::string prefix = temporaryPrefix(target);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path& file = entry->path();
        if (isAbandoned(file, writerOf(file.filename().string(), prefix)))
            ::unlink(file.c_str());  // a folder the user cannot write keeps it: nothing worse
    }
}

// Whether the file just created under name is locked by this write and still there. A clean-up
// elsewhere that cannot see this process may find it in the moment before the lock, take it for
// abandoned, lock it and remove it; the write then needs a name of its own again.
bool lockedUnderItsName(int fd, const fs::path& name)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return false;  // any other refusal: the folder takes no locks, and the process id tells
    struct stat byDescriptor;
    struct stat byName;
    return ::fstat(fd, &byDescriptor) == 0 && ::lstat(name.c_str(), &byName) == 0 &&
           byDescriptor.st_dev == byName.st_dev && byDescriptor.st_ino == byName.st_ino;
}

// Creates a temporary file next to the target that no one else uses, locked for as long as a
// descriptor of it stays open, so that no other process takes it for abandoned.
int createTemporary(const fs::path& target, fs::path& temporary)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target;
        temporary.replace_filename(temporaryPrefix(target) + std::to_string(::getpid()) + "-" +
                                   std::to_string(counter.fetch_add(1)));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return fd;
        if (fd >= 0 && lockedUnderItsName(fd, temporary))
            return fd;
        if (fd >= 0)
            ::close(fd);  // the clean-up that took it removes its name
    }
    errno = EEXIST;
    return -1;
}

void syncFolder(const fs::path& folder)
{
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());  // durability of the rename only; the file itself is already in place
}

}  // namespace

void FileBytes::assign(std::string_view bytes)
{
    clear();
    reserve(bytes.size());
    if (!bytes.empty())
        std::memcpy(m_bytes.get(), bytes.data(), bytes.size());
    m_size = bytes.size();
    m_bytes[m_size] = '\0';
}

void FileBytes::clear()
{
    m_size = 0;
    if (m_bytes)
        m_bytes[0] = '\0';
}

void FileBytes::reserve(std::size_t capacity)
{
    if (m_bytes && capacity <= m_capacity)
        return;
    std::unique_ptr<char[]> bytes(new char[capacity + 1]);
    if (m_size > 0)
        std::memcpy(bytes.get(), m_bytes.get(), m_size);
    bytes[m_size] = '\0';
    m_bytes = std::move(bytes);
    m_capacity = capacity;
}

FileResult readWholeFile(const fs::path& path, std::size_t maxBytes, FileBytes& bytes, const ReadPieceCheck& check)
{
    // Read in pieces of this size at most, each checked as soon as it is in.
    constexpr std::size_t kPieceBytes = 1024 * 1024;
    bytes.clear();
    // Non-blocking, so that opening a pipe does not wait for a writer before it can be refused.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        return failure(path, "cannot open", errno);
    struct stat info;
    if (::fstat(fd.get(), &info) != 0)
        return failure(path, "cannot read", errno);
    if (!S_ISREG(info.st_mode))
        return failure(path, "not a regular file", 0);
    if (static_cast<uint64_t>(info.st_size) > maxBytes)
        return failure(path, "file too large", 0);
    // Read up to one byte past the limit: a file that grew since fstat is refused as well.
    bytes.reserve(static_cast<std::size_t>(info.st_size) + 1);
    while (bytes.m_size <= maxBytes) {
        if (bytes.m_size == bytes.m_capacity)
            bytes.reserve(std::min(maxBytes + 1, 2 * bytes.m_capacity));
        char* const piece = bytes.m_bytes.get() + bytes.m_size;
        const ssize_t got = ::read(fd.get(), piece, std::min(kPieceBytes, bytes.m_capacity - bytes.m_size));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            bytes.clear();
            return failure(path, "cannot read", error);
        }
        if (got == 0) {
            bytes.m_bytes[bytes.m_size] = '\0';
            return {true, {}};
        }
        if (check && !check(std::string_view(piece, static_cast<std::size_t>(got)))) {
            bytes.clear();
            return failure(path, "refused by its content", 0);
        }
        bytes.m_size += static_cast<std::size_t>(got);
    }
    bytes.clear();
    return failure(path, "file too large", 0);
}

FileResult readWholeFile(const fs::path& path, std::size_t maxBytes, std::string& bytes)
{
    FileBytes read;
    FileResult result = readWholeFile(path, maxBytes, read);
    bytes.assign(read.view());
    return result;
}

FileResult writeFileAtomically(const fs::path& path, std::string_view bytes)
{
    return writeFileAtomically(path, std::span<const std::string_view>(&bytes, 1));
}

void removeAbandonedTemporaries(const fs::path& path)
{
    removeAbandonedTemporariesOf(replacedFile(path));
}

FileResult writeFileAtomically(const fs::path& path, std::span<const std::string_view> pieces,
                               const BeforeReplace& beforeReplace)
{
    const fs::path target = replacedFile(path);
    struct stat existing;
    const bool replacing = ::stat(target.c_str(), &existing) == 0;
    if (replacing) {
        if (!S_ISREG(existing.st_mode))
            return failure(target, "not a regular file", 0);
        if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0)
            return failure(target, "the file is read-only", 0);
    }

    removeAbandonedTemporariesOf(target);
    fs::path temporary;
    FileDescriptor fd(createTemporary(target, temporary));
    if (!fd.valid())
        return failure(target, "cannot create a temporary file", errno);
    // The lock lasts as long as a descriptor of the file's open description: this second one
    // keeps it past the close (whose error report the write needs) until the rename is done. A
    // clean-up that cannot see this process would otherwise remove the file in between.
    FileDescriptor lock(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));

    const char* step = nullptr;
    if (!lock.valid())
        step = "cannot lock the temporary file";
    else if (replacing && ::fchmod(fd.get(), existing.st_mode & 07777) != 0)
        step = "cannot set the permissions";
    else if (!std::all_of(pieces.begin(), pieces.end(), [&fd](std::string_view piece) { return writeAll(fd.get(), piece); }))
        step = "cannot write";
    else if (::fsync(fd.get()) != 0)
        step = "cannot flush";
    else if (!fd.close())
        step = "cannot write";
    if (step == nullptr && beforeReplace)
        beforeReplace(temporary);
    if (step == nullptr && ::rename(temporary.c_str(), target.c_str()) != 0)
        step = "cannot replace";
    if (step != nullptr) {
        const int cause = errno;
        fd.close();
        ::unlink(temporary.c_str());
        return failure(target, step, cause);
    }
    syncFolder(target.has_parent_path() ? target.parent_path() : fs::path("."));
    return {true, {}};
}

}  // namespace platform
