/*
 * Loads skin archives and answers requests for their pictures, rectangles, colours and fonts by
 * id. Loading runs from finding the file through reading its bytes to parsing the descriptor,
 * whose lines the loader stores into a separate skin; completeness checks then decide whether that
 * skin is swapped in. Requests look the id up in the current skin under the mutex, and a picture
 * is decoded from the kept archive bytes when it is first wanted. Ids from 0x8000 go to the
 * program's built-in bitmaps without touching the skin.
 */
#include "ui/toolkit/CBitmapPool.h"

#include <fstream>
#include <string>
#include <system_error>

#include "core/Trace.h"
#include "res/ProgramImages.h"
#include "ui/platform/Dc.h"
#include "ui/toolkit/BmpDecoder.h"
#include "ui/toolkit/CUnzipArchive.h"
#include "ui/toolkit/NoCase.h"
#include "ui/toolkit/SkinKeys.h"

namespace ui {
namespace {

// The first id that names a built-in bitmap: 0x8003 asks for resource 3.
constexpr int kFirstResourceId = 0x8000;
// A skin archive holds a few hundred small pictures; a file far larger is no skin.
constexpr std::uintmax_t kMaxArchiveSize = CUnzipArchive::kMaxMemberSize;

// Follows the Linux link to the running executable, so the result does not depend on the directory
// the program was started from; that directory is only the fallback when the link cannot be read.
std::filesystem::path programFolder()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path(error) : program.parent_path();
}

QImage toQImage(const BmpImage& bmp)
{
    // Format_RGB32 uses the same 0xFFRRGGBB words as the decoder, so rows are copied without
    // conversion. Each goes through scanLine because QImage sets its own row layout.
    QImage image(bmp.width, bmp.height, QImage::Format_RGB32);
    for (int row = 0; row < bmp.height; ++row)
        std::copy_n(&bmp.pixels[static_cast<std::size_t>(row) * bmp.width], bmp.width,
                    reinterpret_cast<uint32_t*>(image.scanLine(row)));
    return image;
}

// The member's picture; false with the reason in error when it cannot be read or decoded.
bool readPicture(CUnzipArchive& archive, std::string_view member, QImage& picture, std::string& error)
{
    CUnzipArchive::CFileObject file;
    if (!archive.readFile(file, member, false)) {
        error = archive.lastError();
        return false;
    }
    BmpImage bmp;
    if (!decodeBmp(file.data, bmp, error)) {
        error = "not a usable BMP picture: " + error;
        return false;
    }
    // Assigned only after a successful decode, so a failure leaves the caller's picture as it was;
    // pictureOf relies on this to keep its image null.
    picture = toQImage(bmp);
    return true;
}

bool readWhole(const std::filesystem::path& path, std::vector<uint8_t>& bytes)
{
    std::error_code error;
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxArchiveSize)
        return false;
    std::ifstream in(path, std::ios::binary);
    bytes.resize(static_cast<std::size_t>(size));
    // A file that cannot be opened or is cut short while being read delivers fewer bytes than its
    // size and is refused. An empty file passes here and is left to openMemory.
    return in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())).gcount() ==
           static_cast<std::streamsize>(bytes.size());
}

} // namespace

// Stores what the descriptor gives into a skin of its own, reading members from the open archive,
// and keeps the first member that failed.
class CBitmapPool::Loader : public ISkinStore {
public:
    Loader(Skin& skin, CUnzipArchive& archive) : m_skin(skin), m_archive(archive) {}

    bool storeBitmap(int id, std::string_view member, int x, int y) override
    {
        if (m_skin.bitmaps.count(id)) {
            trace("skin: bitmap key %d is given again; the first value stays", id);
            return true;  // still counted, so the total tells that the skin repeats a key
        }
        BitmapEntry entry;
        // Names that differ only in ASCII case share one picture.
        const std::string memberKey = lowerCase(member);
        if (const auto loaded = m_members.find(memberKey); loaded != m_members.end()) {
            entry.picture = loaded->second.picture;  // shared with the entry that loaded the member
            // The descriptor gives only the corner; the size comes from the picture. A 30 x 15
            // picture at (10, 20) gets {10, 20, 40, 35}.
            entry.rect = {x, y, x + loaded->second.size.width(), y + loaded->second.size.height()};
        } else {
            // Decoded here only to check it and learn its size; kept undecoded until first asked for.
            QImage picture;
            std::string error;
            if (!readPicture(m_archive, member, picture, error)) {
                trace("skin: bitmap key %d: member %.*s refused: %s", id, static_cast<int>(member.size()), member.data(),
                      error.c_str());
                return memberFailed(std::string(member), error);
            }
            // The image is left null on purpose: the one decoded above is dropped on return, and
            // pictureOf decodes it again on demand.
            entry.picture = std::make_shared<Picture>(Picture{std::string(member), {}});
            entry.owner = true;
            entry.rect = {x, y, x + picture.width(), y + picture.height()};
            m_members.emplace(memberKey, Member{entry.picture, picture.size()});
        }
        m_skin.bitmaps.emplace(id, std::move(entry));
        return true;
    }

    // Shares its map with storeBitmap, so an id given once as a picture and once as a rectangle is
    // a repeat too, and the first line wins.
    bool storeCoordinates(int id, const Rect& rect) override
    {
        if (m_skin.bitmaps.count(id)) {
            trace("skin: bitmap key %d is given again; the first value stays", id);
            return true;
        }
        BitmapEntry entry;
        entry.rect = rect;
        m_skin.bitmaps.emplace(id, std::move(entry));
        return true;
    }

    bool storeFont(int id, const SkinFontInfo& font) override
    {
        m_skin.fonts[id] = font;  // a repeated font key overwrites and counts
        return true;
    }

    bool storeColour(int id, COLORREF colour) override
    {
        if (!m_skin.colours.emplace(id, colour).second) {
            trace("skin: colour key %d is given again; the line is refused", id);
            ++m_repeatedColours;
            return false;
        }
        return true;
    }

    // Repeated colour lines are not counted, so the count alone does not show them.
    std::size_t repeatedColours() const { return m_repeatedColours; }
    // The first member that could not be read or decoded, with the reason; empty when none.
    const std::string& failedMember() const { return m_failedMember; }
    const std::string& memberFailure() const { return m_memberFailure; }

private:
    // Keeps the first failure only, since one member is named in the refusal. The result is false
    // so that storeBitmap can return it directly.
    bool memberFailed(const std::string& member, const std::string& reason)
    {
        if (m_failedMember.empty()) {
            m_failedMember = member;
            m_memberFailure = reason;
        }
        return false;
    }

    // Changes A to Z only and leaves other bytes alone, so the result does not depend on the
    // locale.
    static std::string lowerCase(std::string_view text)
    {
        std::string lower(text);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return lower;
    }

    struct Member {
        std::shared_ptr<Picture> picture;
        // Kept apart from the picture, whose image is still null when a later line names the same
        // member and needs the size for its rectangle.
        QSize size;
    };

    // The loader only borrows the skin and the archive; both must outlive it, as the locals of
    // loadSkinArchive do.
    Skin& m_skin;
    CUnzipArchive& m_archive;
    std::map<std::string, Member> m_members;  // loaded members by name in lower case
    std::size_t m_repeatedColours = 0;
    std::string m_failedMember;
    std::string m_memberFailure;
};

CBitmapPool::CBitmapPool() : m_skinsFolder(programFolder() / "skins") {}

// Names the archive by file name, without its folder. When the bytes were handed over directly
// there is no archive name, and a member's failure reads "member: reason".
std::string SkinLoadFailure::text() const
{
    const std::string file = archive.filename().string();
    if (member.empty())
        return file + ": " + reason;
    return member + (file.empty() ? "" : " in " + file) + ": " + reason;
}

std::filesystem::path findSkinArchive(const std::filesystem::path& folder, std::string_view name)
{
    const std::string wanted = std::string(name) + ".VSK";
    std::error_code error;
    // The error-code forms keep a missing or unreadable folder from throwing; the search then ends
    // with an empty path. If several names differ only in case, the first the directory yields is
    // taken.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (equalsNoCase(it->path().filename().string(), wanted) && it->is_regular_file(error))
            return it->path();
    return {};
}

bool CBitmapPool::loadSkin(std::string_view name, SkinLoadFailure* failure)
{
    const auto refuse = [failure](std::filesystem::path archive, std::string reason) {
        if (failure)
            *failure = {std::move(archive), {}, std::move(reason)};
        return false;
    };
    const auto path = findSkinArchive(m_skinsFolder, name);
    if (path.empty()) {
        trace("skin: no archive %.*s.VSK in %s", static_cast<int>(name.size()), name.data(),
              m_skinsFolder.string().c_str());
        return refuse(m_skinsFolder / (std::string(name) + ".VSK"), "there is no such skin archive");
    }
    std::vector<uint8_t> bytes;
    if (!readWhole(path, bytes)) {
        trace("skin: %s refused: unreadable or over %ju bytes", path.string().c_str(), kMaxArchiveSize);
        return refuse(path, "not a readable zip archive");
    }
    // The descriptor is looked up under the name as the caller spelled it, not as the archive file
    // is spelled.
    if (loadSkinArchive(std::move(bytes), name, failure))
        return true;
    // loadSkinArchive sees only bytes and leaves the archive field empty, so the path is added
    // here.
    if (failure)
        failure->archive = path;
    return false;
}

bool CBitmapPool::loadSkinArchive(std::vector<uint8_t> bytes, std::string_view name, SkinLoadFailure* failure)
{
    const std::string skin(name);
    const std::string descriptorName = skin + ".tsk";
    const auto refuse = [failure](const std::string& member, std::string reason) {
        if (failure)
            *failure = {{}, member, std::move(reason)};
        return false;
    };
    CUnzipArchive archive;
    if (!archive.openMemory(bytes)) {
        trace("skin %s refused: %s", skin.c_str(), archive.lastError().c_str());
        if (failure)
            *failure = {{}, {}, "not a readable zip archive"};
        return false;
    }
    CUnzipArchive::CFileObject descriptor;
    if (!archive.readFile(descriptor, descriptorName, false)) {
        trace("skin %s refused: %s", skin.c_str(), archive.lastError().c_str());
        return refuse(descriptorName, archive.lastError());
    }

    // The new skin is built apart; the one in use keeps serving until it is accepted whole.
    Skin loaded;
    Loader loader(loaded, archive);
    const std::size_t stored = parseDescriptor(
        std::string_view(reinterpret_cast<const char*>(descriptor.data.data()), descriptor.data.size()), loader);

    std::size_t missing = 0;
    std::string firstMissing;
    const auto noteMissing = [&](const SkinKey& key, const char* kind) {
        // The first missing key is kept for the message. At most ten are traced, but all are
        // counted.
        if (missing++ == 0)
            firstMissing = std::string(key.key);
        if (missing <= 10)
            trace("skin %s: no valid line for %s key %.*s", skin.c_str(), kind, static_cast<int>(key.key.size()),
                  key.key.data());
    };
    // A key of this table is met by a picture, a bare rectangle or a font, so both maps are
    // searched.
    for (const SkinKey& key : bitmapKeys())
        if (!loaded.bitmaps.count(key.id) && !loaded.fonts.count(key.id))
            noteMissing(key, "bitmap");
    for (const SkinKey& key : colourKeys())
        if (!loaded.colours.count(key.id))
            noteMissing(key, "colour");
    const std::size_t expected = kBitmapKeyCount + kColourKeyCount;
    // Each test catches what the others can miss. With one key absent and one bitmap key repeated,
    // the stored total still equals the expected one, and only missing shows it; a repeated colour
    // adds nothing to the total and needs its own count.
    if (missing > 0 || stored != expected || loader.repeatedColours() > 0) {
        trace("skin %s refused: %zu lines stored for %zu keys, %zu keys without a valid line, %zu colours repeated",
              skin.c_str(), stored, expected, missing, loader.repeatedColours());
        // Comes first because a member that fails also leaves its key without a valid line; naming
        // the member gives the cause and not the consequence.
        if (!loader.failedMember().empty())
            return refuse(loader.failedMember(), loader.memberFailure());
        // With three keys missing the text names the first and adds "and 2 more".
        if (missing > 0)
            return refuse(descriptorName, "no valid line for the key " + firstMissing +
                                              (missing > 1 ? " and " + std::to_string(missing - 1) + " more" : ""));
        return refuse(descriptorName, "a key is given more than once");
    }

    // Closed before the bytes it was opened on are moved into the skin.
    archive.close();
    loaded.archive = std::move(bytes);
    // Must stay declared after loaded: locals are destroyed in reverse order, so the mutex is
    // released before the old skin is freed and readers do not wait for that.
    std::lock_guard lock(m_mutex);
    std::swap(m_skin, loaded);
    return true;  // the skin that was in use goes with loaded, outside the lock
}

QImage CBitmapPool::getBitmap(int id, Rect* rect) const
{
    if (id >= kFirstResourceId) {
        QImage image = res::programBitmap(static_cast<unsigned>(id - kFirstResourceId));
        if (rect && !image.isNull())
            *rect = {0, 0, image.width(), image.height()};
        return image;
    }
    // Held through pictureOf as well, which may write the shared image; two threads asking for the
    // same picture would otherwise race.
    std::lock_guard lock(m_mutex);
    const auto it = m_skin.bitmaps.find(id);
    if (it == m_skin.bitmaps.end())
        return {};
    // Set before the picture is fetched, so a rectangle without a picture, or one whose decoding
    // fails, still gives its position.
    if (rect)
        *rect = it->second.rect;
    return pictureOf(it->second);
}

QImage CBitmapPool::pictureOf(const BitmapEntry& entry) const
{
    if (!entry.picture)
        return {};
    Picture& picture = *entry.picture;
    // The decoded image goes into the Picture shared by the entries that name the member, so one
    // decoding serves them all. After a failure it stays null and the next request tries again.
    if (picture.image.isNull()) {
        CUnzipArchive archive;
        std::string error;
        // The bytes are those that were checked at load; this fails only if memory failed.
        if (!archive.openMemory(m_skin.archive) || !readPicture(archive, picture.member, picture.image, error))
            trace("skin: member %s cannot be read again: %s", picture.member.c_str(),
                  error.empty() ? archive.lastError().c_str() : error.c_str());
    }
    // QImage shares its data by reference count, so a returned picture stays valid after another
    // skin has been swapped in.
    return picture.image;
}

std::optional<Rect> CBitmapPool::getPlacement(int id) const
{
    if (id < 0)
        return std::nullopt;
    // Starts inverted, so an unknown id, which leaves it untouched, fails the test below. An empty
    // rectangle such as {5, 5, 5, 5} passes.
    Rect rect{0, 0, -1, -1};
    // Takes the lock itself, so it must not be held here: std::mutex is not recursive. The first
    // call for an entry with a picture also decodes that picture.
    getBitmap(id, &rect);
    if (rect.right >= rect.left && rect.bottom >= rect.top)
        return rect;
    return std::nullopt;
}

// 0 is also black, so a caller cannot tell an unknown id from a black entry.
COLORREF CBitmapPool::getColor(int id) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_skin.colours.find(id);
    return it == m_skin.colours.end() ? 0 : it->second;
}

// font is filled in either case, so a caller may ignore the result and draw with the default.
bool CBitmapPool::getFontInfo(int id, SkinFontInfo& font) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_skin.fonts.find(id);
    if (it == m_skin.fonts.end()) {
        font = SkinFontInfo{"Arial", 7, 700, 0, TA_CENTER, 0};
        return false;
    }
    font = it->second;
    return true;
}

// False for an unknown id, for a bare rectangle and for an entry that reuses a member loaded by an
// earlier line.
bool CBitmapPool::ownsBitmap(int id) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_skin.bitmaps.find(id);
    return it != m_skin.bitmaps.end() && it->second.owner;
}

void CBitmapPool::makeMaskedBitmap(Dc& dc, int x, int y, int width, int height, const QImage& bitmap, int sourceX,
                                   int sourceY, COLORREF transparent)
{
    dc.transparentBlt(x, y, width, height, bitmap, sourceX, sourceY, transparent);
}

CBitmapPool* getBitmapPool()
{
    // A local static is built on the first call, and C++ makes that safe when several threads
    // arrive at once.
    static CBitmapPool pool;
    return &pool;
}

} // namespace ui
