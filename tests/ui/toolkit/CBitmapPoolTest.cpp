// Whole skins: an archive that gives every key exactly once is accepted; every way of missing,
// repeating or spoiling a key, and every damaged archive, is refused with a log line.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "core/Trace.h"
#include "res/ProgramImages.h"
#include "tests/ui/toolkit/support/SkinFiles.h"
#include "ui/platform/Dc.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CUnzipArchive.h"

namespace ui {
namespace {

using test::Bytes;
using test::Descriptor;
using test::Members;

// Collects the trace lines of one test.
class TraceLines {
public:
    TraceLines()
    {
        setTraceSink([this](const char* line) { m_lines.emplace_back(line); });
    }
    ~TraceLines() { setTraceSink({}); }
    bool contains(const std::string& part) const
    {
        for (const std::string& line : m_lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::string all() const
    {
        std::string text;
        for (const std::string& line : m_lines)
            text += line + "\n";
        return text;
    }

private:
    std::vector<std::string> m_lines;
};

class BitmapPool : public ::testing::Test {
protected:
    // Writes the skin "Test" with the descriptor and members; loads it into a fresh pool.
    bool load(const Descriptor& descriptor, const Members& members = {})
    {
        test::writeSkin(folder.path(), "Test", descriptor, members);
        pool.setSkinsFolder(folder.path());
        return pool.loadSkin("Test");
    }

    test::TempFolder folder;
    CBitmapPool pool;
    TraceLines traces;
};

TEST_F(BitmapPool, AcceptsASkinThatGivesEveryKeyOnce)
{
    Descriptor skin;
    skin.set("ChRigthVU", "vu.bmp, 58, 48").set("CtrlModeBckndCol", "1, 2, 3");
    ASSERT_TRUE(load(skin, {{"vu.bmp", test::solidBmp(12, 30, 0x00FF00)}})) << traces.all();
    Rect rect;
    const QImage vu = pool.getBitmap(3539, &rect);
    ASSERT_FALSE(vu.isNull());
    EXPECT_EQ(rect, (Rect{58, 48, 70, 78}));
    EXPECT_EQ(vu.pixel(0, 0), 0xFF00FF00u);
    EXPECT_TRUE(pool.ownsBitmap(3539));
    EXPECT_EQ(pool.getColor(1000), RGB(1, 2, 3));
    // A rectangle without a picture: no image, the rectangle as written.
    EXPECT_TRUE(pool.getBitmap(3520, &rect).isNull());
    EXPECT_EQ(rect, (Rect{0, 0, 1, 1}));
    SkinFontInfo font;
    EXPECT_TRUE(pool.getFontInfo(1, font));
    EXPECT_EQ(font.face, "Arial");
}

// Where an element places an item or a block: its rectangle, unless that is turned inside out or
// the element is unknown; a lone pixel (right == left) still counts.
TEST_F(BitmapPool, PlacementIsTheElementsRectangleWhenItIsOne)
{
    Descriptor skin;
    skin.set("ChRigthVU", "vu.bmp, 58, 48")
        .set("ChRightTextLabel", "[COORDINATES] 10, 10, 5, 20")
        .set("ChRightSoloBnUp", "[COORDINATES] 7, 8, 7, 8");
    ASSERT_TRUE(load(skin, {{"vu.bmp", test::solidBmp(12, 30, 0x00FF00)}})) << traces.all();
    const struct {
        int id;
        std::optional<Rect> expected;
    } cases[] = {
        {3539, Rect{58, 48, 70, 78}},  // a picture
        {3520, std::nullopt},          // right before left
        {3521, Rect{7, 8, 7, 8}},
        {-1, std::nullopt},
        {4999, std::nullopt},  // unknown
    };
    for (const auto& c : cases)
        EXPECT_EQ(pool.getPlacement(c.id), c.expected) << c.id;
}

TEST_F(BitmapPool, RefusesEveryWayOfMissingOrRepeatingAKey)
{
    const struct {
        const char* name;
        std::function<void(Descriptor&)> spoil;
        const char* logged;
    } cases[] = {
        {"a bitmap key missing", [](Descriptor& d) { d.remove("ChRigthVU"); }, "ChRigthVU"},
        {"a colour key missing", [](Descriptor& d) { d.remove("VUPkHiCol"); }, "VUPkHiCol"},
        {"a bitmap key repeated", [](Descriptor& d) { d.append("ChRigthVU = [COORDINATES] 1, 1, 2, 2"); },
         "given again"},
        {"one key missing and another repeated (the count alone would pass)",
         [](Descriptor& d) { d.remove("ChRigthVU").append("ChRightTextLabel = [COORDINATES] 1, 1, 2, 2"); },
         "ChRigthVU"},
        {"a colour key repeated", [](Descriptor& d) { d.append("[Colors]").append("VUPkHiCol = 1, 2, 3"); },
         "colour key 1002"},
        {"a font key repeated", [](Descriptor& d) { d.append("ChRightLabelFont = [FONTINFO] \"A\", 1, 1, 1, 1, 1, 1, TOP"); },
         "2044 lines stored"},
        {"a line that fails", [](Descriptor& d) { d.set("ChRightTextLabel", "[COORDINATES] 1, 2"); },
         "four numbers"},
        {"a member that is missing", [](Descriptor& d) { d.set("ChRigthVU", "nothing.bmp, 1, 1"); },
         "no member nothing.bmp"},
        {"a member that is no bitmap", [](Descriptor& d) { d.set("ChRigthVU", "Test.tsk"); }, "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Descriptor skin;
        c.spoil(skin);
        EXPECT_FALSE(load(skin));
        EXPECT_TRUE(traces.contains(c.logged)) << traces.all();
        EXPECT_TRUE(traces.contains("refused")) << traces.all();
    }
}

TEST_F(BitmapPool, MembersNamedInAnotherCaseShareOnePicture)
{
    Descriptor skin;
    skin.set("ChRigthVU", "Vu.bmp, 1, 2").set("GrpRigthHiVU", "VU.BMP, 3, 4").set("GrpRigthLoVU", "vu.bmp");
    ASSERT_TRUE(load(skin, {{"vu.bmp", test::solidBmp(4, 8, 0x0000FF)}})) << traces.all();
    Rect rect;
    const QImage first = pool.getBitmap(3539, nullptr);
    const QImage second = pool.getBitmap(3031, &rect);
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_EQ(rect, (Rect{3, 4, 7, 12}));
    // The first line naming the member (in descriptor order) loads it; the others borrow it.
    EXPECT_TRUE(pool.ownsBitmap(3031));
    EXPECT_FALSE(pool.ownsBitmap(3032));
    EXPECT_FALSE(pool.ownsBitmap(3539));
}

// Pictures are decoded when first asked for: from the archive as it was loaded, whatever became
// of its file or of later loads since, and once only.
TEST_F(BitmapPool, PicturesAskedForLateAreThoseOfTheLoadedArchive)
{
    Descriptor skin;
    skin.set("ChRigthVU", "vu.bmp, 1, 2").set("GrpRigthHiVU", "peak.bmp, 3, 4");
    ASSERT_TRUE(load(skin, {{"vu.bmp", test::solidBmp(12, 30, 0x00FF00)},
                            {"peak.bmp", test::solidBmp(5, 6, 0x0000FF)}}))
        << traces.all();
    // The file now holds other pictures of other sizes, and a damaged skin was refused.
    test::writeSkin(folder.path(), "Test", skin,
                    {{"vu.bmp", test::solidBmp(3, 3, 0xFF0000)}, {"peak.bmp", test::solidBmp(3, 3, 0xFF0000)}});
    std::ofstream(folder.path() / "Bad.VSK", std::ios::binary) << "no archive";
    EXPECT_FALSE(pool.loadSkin("Bad"));

    Rect rect;
    const QImage vu = pool.getBitmap(3539, &rect);
    ASSERT_EQ(vu.size(), QSize(12, 30));
    EXPECT_EQ(vu.pixel(11, 29), 0xFF00FF00u);
    EXPECT_EQ(rect, (Rect{1, 2, 13, 32}));
    const QImage peak = pool.getBitmap(3031, &rect);
    ASSERT_EQ(peak.size(), QSize(5, 6));
    EXPECT_EQ(peak.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(rect, (Rect{3, 4, 8, 10}));
    EXPECT_EQ(pool.getBitmap(3539, nullptr).cacheKey(), vu.cacheKey());
}

TEST_F(BitmapPool, FindsArchiveAndDescriptorWithoutRegardToCase)
{
    Descriptor skin;
    Members members{{"TEST.TSK", test::toBytes(skin.text())}};
    test::writeZip(folder.path() / "test.vsk", members);
    pool.setSkinsFolder(folder.path());
    EXPECT_TRUE(pool.loadSkin("Test")) << traces.all();
}

TEST_F(BitmapPool, DamagedArchivesAreRefusedAndLeaveTheLoadedSkinAlone)
{
    Descriptor good;
    good.set("CtrlModeBckndCol", "9, 9, 9");
    test::writeZip(folder.path() / "Good.VSK", {{"Good.tsk", test::toBytes(good.text())}});
    pool.setSkinsFolder(folder.path());
    ASSERT_TRUE(pool.loadSkin("Good")) << traces.all();

    const Bytes archive = test::readFile(folder.path() / "Good.VSK");
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty file", {}},
        {"not a zip", test::toBytes("just some text, no archive")},
        {"cut in half", Bytes(archive.begin(), archive.begin() + archive.size() / 2)},
        {"cut before the end record", Bytes(archive.begin(), archive.end() - 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(folder.path() / "Bad.VSK", std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        EXPECT_FALSE(pool.loadSkin("Bad"));
        EXPECT_TRUE(traces.contains("Bad")) << traces.all();
        EXPECT_EQ(pool.getColor(1000), RGB(9, 9, 9));  // the loaded skin stays
    }
    EXPECT_FALSE(pool.loadSkin("Absent"));
    EXPECT_TRUE(traces.contains("no archive Absent.VSK"));
    EXPECT_FALSE(pool.loadSkin("Good/../Good"));
}

TEST(UnzipArchive, RefusesDamagedAndOversizedMembers)
{
    test::TempFolder folder;
    // Text that does not compress away, so that the damage below lands in the compressed data.
    std::string letters;
    for (uint32_t seed = 1; letters.size() < 5000;) {
        seed = seed * 1103515245u + 12345u;
        letters += static_cast<char>('a' + (seed >> 16) % 26);
    }
    const Bytes text = test::toBytes(letters);
    test::writeZip(folder.path() / "a.zip", {{"Data.txt", text}});
    Bytes archive = test::readFile(folder.path() / "a.zip");

    CUnzipArchive reader;
    ASSERT_TRUE(reader.openMemory(archive));
    CUnzipArchive::CFileObject file;
    EXPECT_FALSE(reader.readFile(file, "data.txt", true));
    EXPECT_TRUE(reader.readFile(file, "data.txt", false));
    EXPECT_EQ(file.data, text);

    // A flipped byte of the compressed data: inflate or the checksum refuses it.
    Bytes damaged = archive;
    damaged[30 + 8 + 20] ^= 0x55;
    ASSERT_TRUE(reader.openMemory(damaged));
    EXPECT_FALSE(reader.readFile(file, "Data.txt", true));
    EXPECT_TRUE(file.data.empty());

    // A member whose stated size is beyond the bound is refused before anything is read.
    Bytes huge = archive;
    const std::size_t central = [&] {
        for (std::size_t at = huge.size() - 22; at-- > 0;)
            if (huge[at] == 'P' && huge[at + 1] == 'K' && huge[at + 2] == 1 && huge[at + 3] == 2)
                return at;
        return std::size_t{0};
    }();
    ASSERT_GT(central, 0u);
    const uint32_t stated = CUnzipArchive::kMaxMemberSize + 1;
    for (int i = 0; i < 4; ++i)
        huge[central + 24 + i] = static_cast<uint8_t>(stated >> (8 * i));
    ASSERT_TRUE(reader.openMemory(huge));
    EXPECT_FALSE(reader.readFile(file, "Data.txt", true));
    EXPECT_NE(reader.lastError().find("bound"), std::string::npos) << reader.lastError();
}

TEST(BitmapPoolIds, UnknownIdsAndProgramBitmaps)
{
    CBitmapPool pool;
    Rect rect{1, 2, 3, 4};
    EXPECT_TRUE(pool.getBitmap(3539, &rect).isNull());
    EXPECT_EQ(rect, (Rect{1, 2, 3, 4}));  // untouched
    EXPECT_EQ(pool.getColor(1000), 0u);
    SkinFontInfo font;
    EXPECT_FALSE(pool.getFontInfo(1, font));
    EXPECT_EQ(font, (SkinFontInfo{"Arial", 7, 700, 0, 6, 0}));

    // Ids above 0x7FFF are the program's bitmaps by resource id.
    const res::ProgramImage& first = res::programImages().front();
    ASSERT_EQ(first.kind, res::ProgramImage::Bitmap);
    const QImage resource = pool.getBitmap(0x8000 + static_cast<int>(first.id), &rect);
    EXPECT_EQ(resource.size(), QSize(first.width, first.height));
    EXPECT_EQ(rect, (Rect{0, 0, first.width, first.height}));
    rect = {1, 2, 3, 4};
    EXPECT_TRUE(pool.getBitmap(0x8000, &rect).isNull());  // no resource 0
    EXPECT_EQ(rect, (Rect{1, 2, 3, 4}));
}

TEST(BitmapPoolIds, MaskedDrawingLeavesTheColourKeyOut)
{
    QImage bitmap(3, 1, QImage::Format_RGB32);
    bitmap.setPixel(0, 0, 0xFFFF0000);
    bitmap.setPixel(1, 0, 0xFFFF00FF);  // the key
    bitmap.setPixel(2, 0, 0xFF00FF00);
    QImage target(4, 1, QImage::Format_RGB32);
    target.fill(0xFF0000FF);
    {
        Dc dc(&target);
        CBitmapPool::makeMaskedBitmap(dc, 1, 0, 3, 1, bitmap, 0, 0, kColourKey);
    }
    EXPECT_EQ(target.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(target.pixel(1, 0), 0xFFFF0000u);
    EXPECT_EQ(target.pixel(2, 0), 0xFF0000FFu);
    EXPECT_EQ(target.pixel(3, 0), 0xFF00FF00u);
}

} // namespace
} // namespace ui
