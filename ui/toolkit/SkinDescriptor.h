#pragma once
// The skin descriptor: a text of sections ("[Views]", "[Bitmaps]", "[Colors]") and key = value
// lines. Each data line whose key is in the section's table is parsed and handed to a store;
// the parse counts the lines stored. Lines longer than kMaxDescriptorLine characters keep
// their first kMaxDescriptorLine characters; the rest is discarded, never read as a line.
#include <cstddef>
#include <string>
#include <string_view>

#include "ui/platform/Colorref.h"
#include "ui/platform/Rect.h"

namespace ui {

inline constexpr std::size_t kMaxDescriptorLine = 1023;
inline constexpr std::size_t kMaxKeyToken = 255;
inline constexpr std::size_t kMaxMemberName = 259;
inline constexpr std::size_t kMaxFontFace = 127;

// The font of a text element: face, point size, weight, escapement in degrees, the text
// alignment (TA_* flags) and the text colour.
struct SkinFontInfo {
    std::string face;
    int size = 0;
    int weight = 0;
    int angle = 0;
    unsigned align = 0;
    COLORREF colour = 0;

    bool operator==(const SkinFontInfo&) const = default;
};

// Where parsed values go; each call answers whether the line counts as stored.
class ISkinStore {
public:
    virtual ~ISkinStore() = default;
    // A picture from the member, placed at (x, y).
    virtual bool storeBitmap(int id, std::string_view member, int x, int y) = 0;
    // A rectangle without a picture.
    virtual bool storeCoordinates(int id, const Rect& rect) = 0;
    virtual bool storeFont(int id, const SkinFontInfo& font) = 0;
    virtual bool storeColour(int id, COLORREF colour) = 0;
};

// Parses the whole descriptor; returns the number of lines stored.
std::size_t parseDescriptor(std::string_view text, ISkinStore& store);

// One raw line made ready for parsing: leading characters 0-32 skipped, cut at the first CR,
// LF or ';', tabs made blanks, trailing characters 0-32 removed.
std::string prepareDescriptorLine(std::string_view raw);

} // namespace ui
