/*
 * Builds skin inputs in memory and writes them to disk. makeBmp turns a layout into the bytes of a
 * BMP member, Descriptor keeps the descriptor as editable lines, and writeSkin joins its text with
 * the members and passes them to writeZip. Sizes and offsets in a BMP come from the bytes really
 * built, while the fields of BmpLayout are written as given, even when they contradict each other.
 */
#include "tests/ui/toolkit/support/SkinFiles.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <zip.h>

#include "ui/toolkit/SkinKeys.h"

namespace ui::test {
namespace {

void put16(Bytes& b, uint32_t v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
// Little-endian like put16, low half first: 0x00112233 becomes 33 22 11 00.
void put32(Bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A line without a space, such as a section heading, is its own key, because substr takes npos as
// the whole rest.
std::string keyOf(const std::string& line) { return line.substr(0, line.find(' ')); }

} // namespace

Bytes makeBmp(const BmpLayout& layout)
{
    Bytes info;
    put32(info, layout.headerSize);
    put32(info, static_cast<uint32_t>(layout.width));
    put32(info, static_cast<uint32_t>(layout.height));
    put16(info, 1);
    put16(info, static_cast<uint32_t>(layout.depth));
    put32(info, layout.compression);
    put32(info, 0);
    put32(info, 2835);
    put32(info, 2835);
    put32(info, layout.coloursUsed);
    put32(info, 0);
    // A header longer than 40 bytes holds the masks itself: three are written, zero where missing,
    // then zeros fill it up, so 56 gives 40 + 12 + 4. With a header of 40 the masks follow it
    // instead, as many as given.
    if (layout.headerSize > 40) {
        for (std::size_t i = 0; i < 3; ++i)
            put32(info, i < layout.masks.size() ? layout.masks[i] : 0);
        while (info.size() < layout.headerSize)
            info.push_back(0);
    } else {
        for (uint32_t mask : layout.masks)
            put32(info, mask);
    }
    for (uint32_t entry : layout.palette)
        put32(info, entry);
    Bytes pixels;
    for (const Bytes& row : layout.rows) {
        pixels.insert(pixels.end(), row.begin(), row.end());
        // Each row starts at a multiple of four, so the total size serves for padding the row: two
        // 24-bit pixels take 6 bytes and get 2 zeros.
        while (pixels.size() % 4)
            pixels.push_back(0);
    }
    Bytes file{'B', 'M'};
    // 14 is the length of the file header. A 2 by 2 image of 24 bits has 14 + 40 + 16 = 70 bytes,
    // with its pixels at offset 54.
    put32(file, static_cast<uint32_t>(14 + info.size() + pixels.size()));
    put32(file, 0);
    put32(file, static_cast<uint32_t>(14 + info.size()));
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

Bytes solidBmp(int width, int height, uint32_t rgb)
{
    BmpLayout layout;
    layout.width = width;
    layout.height = height;
    for (int y = 0; y < height; ++y) {
        Bytes row;
        // Pixels are stored blue, green, red, which is the low byte first of 0x00RRGGBB.
        for (int x = 0; x < width; ++x)
            row.insert(row.end(), {static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8),
                                   static_cast<uint8_t>(rgb >> 16)});
        layout.rows.push_back(row);
    }
    return makeBmp(layout);
}

void writeZip(const std::filesystem::path& path, const Members& members)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("cannot create " + path.string());
    for (const auto& [name, data] : members) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, data.size() > 0xFFFFFFFFu);
        zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

Bytes readFile(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as empty bytes, without an error.
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes toBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Descriptor::Descriptor()
{
    lines.push_back("[Colors]");
    for (const SkinKey& key : colourKeys())
        lines.push_back(std::string(key.key) + " = 10, 20, 30");
    lines.push_back("[Bitmaps]");
    for (const SkinKey& key : bitmapKeys()) {
        const bool font = key.id == 1 || key.id == 2;
        lines.push_back(std::string(key.key) +
                        (font ? " = [FONTINFO] \"Arial\", 7, 700, 0, 0, 0, 0, TA_LEFT" : " = [COORDINATES] 0, 0, 1, 1"));
    }
}

Descriptor& Descriptor::set(const std::string& key, const std::string& value)
{
    // Every line with the key is replaced; a key that has no line is not added.
    for (std::string& line : lines)
        if (keyOf(line) == key)
            line = key + " = " + value;
    return *this;
}

Descriptor& Descriptor::remove(const std::string& key)
{
    std::erase_if(lines, [&](const std::string& line) { return keyOf(line) == key; });
    return *this;
}

Descriptor& Descriptor::append(const std::string& line)
{
    lines.push_back(line);
    return *this;
}

std::string Descriptor::text() const
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

void writeSkin(const std::filesystem::path& folder, const std::string& name, const Descriptor& descriptor,
               const Members& members)
{
    Members all{{name + ".tsk", toBytes(descriptor.text())}};
    all.insert(all.end(), members.begin(), members.end());
    writeZip(folder / (name + ".VSK"), all);
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "skin-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code error;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, error);
}

} // namespace ui::test
