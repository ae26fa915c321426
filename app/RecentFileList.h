#pragma once
// The recent-file list: the last four configuration files opened or saved, newest first, kept
// in the profile section "Recent File List" as "File1" to "File4", and shown in the File menu
// under the commands 57616-57619 with names cut to 30 characters.
#include <string>
#include <vector>

class CRecentFileList {
public:
    static constexpr int SIZE = 4;
    static constexpr int DISPLAY_LENGTH = 30;

    // Reads the list from the profile.
    void load();
    // Puts the file first (once) and stores the list.
    void add(const std::string& path);
    const std::vector<std::string>& entries() const { return m_entries; }
    // The menu text of an entry: its number and the path, shortened to DISPLAY_LENGTH
    // characters by leaving out folders in the middle.
    std::string menuText(int index) const;

private:
    void save() const;

    std::vector<std::string> m_entries;
};

// The program's one list.
CRecentFileList& recentFileList();
