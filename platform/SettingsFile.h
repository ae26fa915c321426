#pragma once
// The settings file that takes the place of the registry: $XDG_CONFIG_HOME/volmara/settings.ini
// for the current user (the registry's current-user hive), machine.ini beside it for the local
// machine's. The file is read when it is used and changed by read, change, write: every change
// rewrites the whole file atomically (temporary file, rename) under one process-wide lock, so two
// writers of different values never drop each other's change. The contents last read or written
// are kept for the process and used again while the file on disk is the same one, unchanged
// (same inode, size and times). The file may hold a password, so it is created readable by its
// owner only.
//
// A file that cannot be read or does not parse cleanly reads as what could be parsed (nothing,
// for an unreadable one), and the problem is reported to the caller; the file itself is not
// touched until a value is written.
#include "platform/FileIO.h"
#include "platform/SettingsContents.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace platform {

class SettingsFile {
public:
    // A settings file is a few kilobytes; anything beyond this is not a file the program wrote.
    static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

    enum Hive { CurrentUser = 0, LocalMachine = 1 };

    explicit SettingsFile(std::filesystem::path path) : m_path(std::move(path)) {}

    // The program's settings folder: $XDG_CONFIG_HOME/volmara, or $HOME/.config/volmara when
    // XDG_CONFIG_HOME is unset, empty or not an absolute path.
    static std::filesystem::path folder();
    // The file of a hive in that folder.
    static std::filesystem::path pathOf(Hive hive);

    const std::filesystem::path& path() const { return m_path; }

    // The file's contents. A missing file is empty and no problem; an unreadable or damaged one
    // gives what could be parsed and a message in problem (empty when there was none).
    SettingsContents read(std::string& problem) const;

    // Reads the file, applies change and, when change returns true, writes the result. A file
    // that could not be read is replaced by the change alone. Fails when change declines (with
    // an empty message) or when the file cannot be written; the file is then as it was.
    FileResult update(const std::function<bool(SettingsContents&)>& change);

private:
    std::filesystem::path m_path;
};

}  // namespace platform
