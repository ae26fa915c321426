#pragma once
// Colours in the 0x00BBGGRR form that skins, colour keys and the classic system colours use,
// and their conversion to Qt's colours.
#include <cstdint>

#include <QColor>

namespace ui {

using COLORREF = uint32_t;

constexpr COLORREF RGB(int red, int green, int blue)
{
    return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF colour) { return static_cast<int>(colour & 0xFF); }
constexpr int GetGValue(COLORREF colour) { return static_cast<int>((colour >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF colour) { return static_cast<int>((colour >> 16) & 0xFF); }

// The colour key of every skin bitmap and image list: pixels of this colour are not drawn.
constexpr COLORREF kColourKey = RGB(255, 0, 255);

inline QColor toQColor(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}
inline COLORREF toColorref(const QColor& colour)
{
    return RGB(colour.red(), colour.green(), colour.blue());
}
// The same colour as a 0xAARRGGBB pixel of a 32-bit image, fully opaque.
constexpr uint32_t toArgbPixel(COLORREF colour)
{
    return 0xFF000000u | (static_cast<uint32_t>(GetRValue(colour)) << 16) |
           (static_cast<uint32_t>(GetGValue(colour)) << 8) | static_cast<uint32_t>(GetBValue(colour));
}

} // namespace ui
