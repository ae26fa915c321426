#pragma once
// The loaded skin: its pictures with their rectangles, its colours and the font descriptions of
// its text elements, each answered by id. Ids up to 0x7FFF are skin ids (SkinKeys.h); ids above
// name the program's own bitmaps (resource id = id - 0x8000, drawn by res/).
//
// A skin named N is the archive N.VSK in the skins folder (names matched without regard to
// case). Its descriptor N.tsk is parsed from memory. The skin is accepted only when every key of
// both tables is given exactly once and every line parses. A new skin is loaded apart and takes
// the place of the one in use only when it was accepted whole, so a refused skin leaves the pool
// serving what it served before. Every picture is decoded once while the skin is checked, then
// let go: the pool keeps the archive's bytes and decodes a picture again when it is first asked
// for, so pictures no window shows (most of a skin's are those of detail windows seldom opened)
// take no memory.
//
// Threads: strips take pictures and placements from the pool on the poll thread while the
// user-interface thread may load a skin; every answer is read under the pool's lock, and the
// swap to a new skin and a picture's first decoding are the only changes made under it.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "ui/platform/Colorref.h"
#include "ui/platform/Rect.h"
#include "ui/toolkit/SkinDescriptor.h"

namespace ui {

class Dc;

// Why a skin was refused: the file at fault (the archive, or a member of it) and what is wrong.
struct SkinLoadFailure {
    std::filesystem::path archive;  // empty when the archive was handed over already open
    std::string member;             // empty when the archive itself is at fault
    std::string reason;

    // "<member> in <archive>: <reason>", or "<archive>: <reason>".
    std::string text() const;
};

class CBitmapPool {
public:
    // The skins folder is the folder "skins" beside the program.
    CBitmapPool();

    // False when the skin was refused; then failure (when given) says why.
    bool loadSkin(std::string_view name, SkinLoadFailure* failure = nullptr);
    // The same from the archive's bytes: its descriptor member is name + ".tsk". The pool keeps
    // the bytes while the skin is in use.
    bool loadSkinArchive(std::vector<uint8_t> archive, std::string_view name, SkinLoadFailure* failure = nullptr);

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
    // One member's picture, shared by every entry that names the member.
    struct Picture {
        std::string member;  // as the descriptor first named it
        QImage image;        // null until first asked for
    };
    struct BitmapEntry {
        std::shared_ptr<Picture> picture;  // null for a rectangle without a picture
        bool owner = false;
        Rect rect;
    };
    // What one skin gives.
    struct Skin {
        std::map<int, BitmapEntry> bitmaps;
        std::map<int, COLORREF> colours;
        std::map<int, SkinFontInfo> fonts;
        std::vector<uint8_t> archive;  // the pictures not decoded yet are read from here
    };
    class Loader;

    // The entry's picture, decoded from the skin's archive on first use; m_mutex is held.
    QImage pictureOf(const BitmapEntry& entry) const;

    mutable std::mutex m_mutex;
    Skin m_skin;  // under m_mutex
    std::filesystem::path m_skinsFolder;
};

// The process-wide pool, created on first use.
CBitmapPool* getBitmapPool();

// The skin archive of that name in the folder, matched without regard to case; empty when none.
std::filesystem::path findSkinArchive(const std::filesystem::path& folder, std::string_view name);

} // namespace ui
