#pragma once
// The loaded skin: its pictures with their rectangles, its colours and the font descriptions of
// its text elements, each answered by id. Ids up to 0x7FFF are skin ids (SkinKeys.h); ids above
// name the program's own bitmaps (resource id = id - 0x8000, drawn by res/).
//
// A skin named N is the archive N.VSK in the skins folder (names matched without regard to
// case). Its descriptor N.tsk is parsed from memory. The skin is accepted only when every key of
// both tables is given exactly once and every line parses; a refused skin leaves the pool
// emptied and partly filled, and the caller loads another.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <QImage>

#include "ui/platform/Colorref.h"
#include "ui/platform/Rect.h"
#include "ui/toolkit/CUnzipArchive.h"
#include "ui/toolkit/SkinDescriptor.h"

namespace ui {

class Dc;

class CBitmapPool {
public:
    // The skins folder is the folder "skins" beside the program.
    CBitmapPool();

    bool loadSkin(std::string_view name);
    // The same from an open archive: its descriptor member is name + ".tsk".
    bool loadSkinArchive(CUnzipArchive& archive, std::string_view name);

    // A skin id: the pool's picture (shared; null for a rectangle without a picture) and the
    // element's rectangle in rect; for an unknown id a null image and rect untouched. An id
    // above 0x7FFF: the program's bitmap with rect {0, 0, width, height}. rect may be null.
    QImage getBitmap(int id, Rect* rect) const;
    // The element's rectangle where it places an item or a block: none for an unknown id or a
    // rectangle whose right or bottom edge lies before its left or top one (-1 names no element).
    std::optional<Rect> getPlacement(int id) const;
    // The skin colour; 0 when unknown.
    COLORREF getColor(int id) const;
    // The font description of a text element; false and the default ("Arial", 7 pt, weight 700,
    // angle 0, centred, black) when unknown.
    bool getFontInfo(int id, SkinFontInfo& font) const;
    // True when the entry holds a picture of its own (the first entry that loaded its member).
    bool ownsBitmap(int id) const;

    // Draws the width x height part of bitmap at (sourceX, sourceY) at (x, y), leaving out the
    // pixels of the transparent colour.
    static void makeMaskedBitmap(Dc& dc, int x, int y, int width, int height, const QImage& bitmap, int sourceX,
                                 int sourceY, COLORREF transparent);

    const std::filesystem::path& skinsFolder() const { return m_skinsFolder; }
    void setSkinsFolder(std::filesystem::path folder) { m_skinsFolder = std::move(folder); }

private:
    struct BitmapEntry {
        QImage bitmap;
        bool owner = false;
        Rect rect;
        std::string member;  // empty for a rectangle without a picture
    };
    class Loader;

    void clear();

    std::map<int, BitmapEntry> m_bitmaps;
    std::map<int, COLORREF> m_colours;
    std::map<int, SkinFontInfo> m_fonts;
    std::filesystem::path m_skinsFolder;
};

// The process-wide pool, created on first use.
CBitmapPool* getBitmapPool();

// The skin archive of that name in the folder, matched without regard to case; empty when none.
std::filesystem::path findSkinArchive(const std::filesystem::path& folder, std::string_view name);

} // namespace ui
