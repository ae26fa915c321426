#pragma once
// The reader of skin archives (zip) over minizip: one open archive, members read whole into
// memory. The archive comes from a file or from bytes already in memory; members larger than
// kMaxMemberSize are refused before anything is allocated, and a member whose data does not
// match its checksum or its stated size is refused.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class CUnzipArchive {
public:
    static constexpr uint64_t kMaxMemberSize = 32u * 1024 * 1024;

    // A member's bytes.
    struct CFileObject {
        std::vector<uint8_t> data;
    };

    CUnzipArchive();
    CUnzipArchive(const CUnzipArchive&) = delete;
    CUnzipArchive& operator=(const CUnzipArchive&) = delete;
    ~CUnzipArchive();

    // Each open closes any open archive first; false when the archive cannot be opened.
    bool open(const std::filesystem::path& path);
    // The bytes must outlive the archive's use.
    bool openMemory(std::span<const uint8_t> bytes);
    void close();
    bool isOpen() const;

    // Reads the member whole; names compare with or without regard to case. False (with the
    // reason in lastError) when the member is missing, too large or damaged.
    bool readFile(CFileObject& file, std::string_view member, bool caseSensitive);

    const std::string& lastError() const { return m_lastError; }

private:
    struct MemorySource;

    bool fail(std::string reason);

    void* m_handle = nullptr;  // minizip's unzFile
    std::unique_ptr<MemorySource> m_memory;
    std::string m_lastError;
};

} // namespace ui
