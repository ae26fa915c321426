#pragma once
// Test inputs of the skin system: BMP members of any form, zip archives, and descriptors that
// give every key (to be spoiled one way per test).
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ui::test {

using Bytes = std::vector<uint8_t>;

// A BMP file; every field can be made to lie.
struct BmpLayout {
    int width = 2;
    int height = 2;               // negative: top-down
    int depth = 24;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    std::vector<uint32_t> palette;  // 0x00RRGGBB entries
    uint32_t coloursUsed = 0;
    std::vector<uint32_t> masks;    // red, green, blue bit-field masks
    std::vector<Bytes> rows;        // raw pixel bytes per stored row (bottom row first unless
                                    // top-down), padded to four bytes by the builder
};
Bytes makeBmp(const BmpLayout& layout);
// A 24-bit bottom-up bitmap of one colour (0x00RRGGBB).
Bytes solidBmp(int width, int height, uint32_t rgb);

using Members = std::vector<std::pair<std::string, Bytes>>;
// Writes a zip archive with the members (deflated).
void writeZip(const std::filesystem::path& path, const Members& members);
Bytes readFile(const std::filesystem::path& path);
Bytes toBytes(const std::string& text);

// A descriptor that gives every key once: every bitmap key a [COORDINATES] line, except those
// in pictures (key name -> "member, x, y"), the label fonts [FONTINFO] and every colour.
struct Descriptor {
    std::vector<std::string> lines;

    Descriptor();
    // Replaces the value of the key's line.
    Descriptor& set(const std::string& key, const std::string& value);
    Descriptor& remove(const std::string& key);
    Descriptor& append(const std::string& line);
    std::string text() const;
};

// Writes the skin archive name + ".VSK" into the folder: the descriptor as name + ".tsk", then
// the members.
void writeSkin(const std::filesystem::path& folder, const std::string& name, const Descriptor& descriptor,
               const Members& members = {});

// A temporary folder removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace ui::test
