/*
 * Keeps the recent files in memory and mirrors them in the profile. The first call of
 * recentFileList loads the stored entries, and each add of a non-empty path writes the list back
 * at once, so nothing needs saving at exit. Both load and add keep empty and repeated paths out.
 */
#include "app/RecentFileList.h"

#include <algorithm>
#include <filesystem>

#include "ui/platform/Profile.h"

namespace {

constexpr const char* kRecentFilesSection = "Recent File List";

std::string entryName(int index)
{
    return "File" + std::to_string(index + 1);
}

// The path within the length: the file name alone when even that is too long, else as many of
// the leading folders as fit, then "...", then the file name.
std::string shorten(const std::string& path, std::size_t length)
{
    if (path.size() <= length) return path;
    const std::string name = std::filesystem::path(path).filename().string();
    if (name.size() + 4 > length) return name.substr(0, length);
    // The 4 stands for ".../". With a length of 30 and a name of 12 characters, 14 leading
    // characters remain: 14 + 4 + 12 = 30. The check above keeps this subtraction from going below
    // zero.
    const std::size_t head = length - name.size() - 4;
    return path.substr(0, head) + ".../" + name;
}

} // namespace

void CRecentFileList::load()
{
    m_entries.clear();
    for (int i = 0; i < SIZE; ++i) {
        std::string path = ui::Profile::getString(kRecentFilesSection, entryName(i).c_str(), "");
        if (!path.empty() && std::find(m_entries.begin(), m_entries.end(), path) == m_entries.end())
            m_entries.push_back(std::move(path));
    }
}

void CRecentFileList::add(const std::string& path)
{
    if (path.empty()) return;
    // Removing the path first moves a known file to the front. The comparison is exact, so another
    // spelling of the same path counts as a new entry.
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), path), m_entries.end());
    m_entries.insert(m_entries.begin(), path);
    if (m_entries.size() > static_cast<std::size_t>(SIZE)) m_entries.resize(SIZE);
    save();
}

std::string CRecentFileList::menuText(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_entries.size())) return {};
    return "&" + std::to_string(index + 1) + " " + shorten(m_entries[static_cast<std::size_t>(index)], DISPLAY_LENGTH);
}

void CRecentFileList::save() const
{
    // Unused slots are written as empty text, so that no older entry survives in them.
    for (int i = 0; i < SIZE; ++i) {
        const std::string value = i < static_cast<int>(m_entries.size()) ? m_entries[static_cast<std::size_t>(i)] : "";
        ui::Profile::writeString(kRecentFilesSection, entryName(i).c_str(), value);
    }
}

CRecentFileList& recentFileList()
{
    static CRecentFileList list = [] {
        CRecentFileList loaded;
        loaded.load();
        return loaded;
    }();
    return list;
}
