// Changing the skin while the program runs: a skin that is refused, whatever is wrong with it,
// leaves the pool serving the skin in use and names the file at fault; an accepted one takes its
// place whole, also while strips read the pool on the poll thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include <QImage>

#include "tests/ui/support/BuildFolders.h"
#include "tests/ui/toolkit/support/SkinFiles.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CIndicatorItem.h"

namespace ui {
namespace {

using test::Bytes;
using test::Descriptor;
using test::Members;

// Writes skin archives into a temporary folder, loads them into a pool and compares what the pool
// serves before and after. A SkinLook is turned into a descriptor and a picture, and served()
// gathers one answer of each kind into a Served, so two skins can be compared in one step. The
// fixture's own pool serves the first two tests. The last one borrows the program's pool instead,
// because the items of the strips read from that one, and loads skins while a second thread reads.
constexpr int kMeter = 3539;       // "ChRigthVU", a picture
constexpr int kLabelArea = 3520;   // "ChRightTextLabel", a rectangle without a picture
constexpr int kPaneColour = 1000;  // "CtrlModeBckndCol"
constexpr int kLabelFont = 1;      // "ChRightLabelFont"

// A skin that differs from another in each kind of answer, the picture's member included.
struct SkinLook {
    std::string picture;
    // Used twice, as the left edge of the picture and as the left edge of the label area, so both
    // rectangles tell the skins apart.
    int x;
    // The descriptor gives no size, so the picture's right edge comes from the bitmap: 58 + 12 =
    // 70 for kGood.
    int width;
    std::string colour;
    std::string font;
};

Descriptor descriptorOf(const SkinLook& look)
{
    Descriptor skin;
    // Four keys are given values of their own. A skin lacking a valid line for a key is refused,
    // so the lines for the other keys have to come from the Descriptor itself.
    skin.set("ChRigthVU", look.picture + ", " + std::to_string(look.x) + ", 48")
        .set("ChRightTextLabel", "[COORDINATES] " + std::to_string(look.x) + ", 6, 7, 8")
        .set("CtrlModeBckndCol", look.colour)
        .set("ChRightLabelFont", "[FONTINFO] \"" + look.font + "\", 8, 400, 0, 1, 2, 3, TA_RIGHT");
    return skin;
}

void writeSkin(const std::filesystem::path& folder, const std::string& name, const SkinLook& look)
{
    // The picture is stored under the name that the descriptor uses. Its height of 30 and the top
    // of 48 put the bottom edge at 78 in the rectangles expected below.
    test::writeSkin(folder, name, descriptorOf(look), {{look.picture, test::solidBmp(look.width, 30, 0x00FF00)}});
}

// The two looks differ in each field, so an answer left over from the other skin shows up
// whichever one it is.
const SkinLook kGood{"vu.bmp", 58, 12, "9, 9, 9", "Tahoma"};
const SkinLook kOther{"meter.bmp", 3, 5, "1, 2, 3", "Arial"};

// What a pool serves for one id of each kind.
struct Served {
    // Holds QImage::cacheKey(), which identifies the image data. An equal key means the same
    // picture is still served, not merely one that looks alike.
    int64_t picture = 0;
    QSize pictureSize;
    Rect pictureRect;
    Rect areaRect;
    COLORREF colour = 0;
    SkinFontInfo font;
    bool operator==(const Served&) const = default;
};

// googletest finds this function by its name and argument, and uses it to print a Served when a
// comparison fails.
void PrintTo(const Served& s, std::ostream* out)
{
    *out << "picture " << s.picture << " " << s.pictureSize.width() << "x" << s.pictureSize.height() << " at {"
         << s.pictureRect.left << ", " << s.pictureRect.top << ", " << s.pictureRect.right << ", "
         << s.pictureRect.bottom << "}, area {" << s.areaRect.left << ", " << s.areaRect.top << ", "
         << s.areaRect.right << ", " << s.areaRect.bottom << "}, colour " << std::hex << s.colour << std::dec
         << ", font " << s.font.face << " " << s.font.size;
}

Served served(const CBitmapPool& pool)
{
    Served s;
    // The answers are fetched one after another, so they describe one skin provided that no load
    // runs in between.
    const QImage picture = pool.getBitmap(kMeter, &s.pictureRect);
    s.picture = picture.cacheKey();
    s.pictureSize = picture.size();
    // The label area has no picture, so the returned image is ignored and the rectangle alone is
    // kept.
    pool.getBitmap(kLabelArea, &s.areaRect);
    s.colour = pool.getColor(kPaneColour);
    pool.getFontInfo(kLabelFont, s.font);
    return s;
}

class SkinReplacement : public ::testing::Test {
protected:
    SkinReplacement()
    {
        writeSkin(folder.path(), "Good", kGood);
        pool.setSkinsFolder(folder.path());
    }
    // Replaces the archive with raw bytes. Binary mode keeps line-end bytes as they are, and the
    // temporary stream closes the file at the end of the statement, before a load can read it.
    void writeBad(const Bytes& bytes)
    {
        std::ofstream(folder.path() / "Bad.VSK", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Declared before the pool, so it is destroyed after it and the folder outlives the pool that
    // was pointed at it.
    test::TempFolder folder;
    CBitmapPool pool;
};

TEST_F(SkinReplacement, ARefusedSkinLeavesTheSkinInUseAndNamesTheFileAtFault)
{
    ASSERT_TRUE(pool.loadSkin("Good"));
    const Served before = served(pool);
    // Comparing two empty answers would prove nothing, so the skin in use must really have a
    // picture.
    ASSERT_FALSE(before.pictureSize.isEmpty());

    // A fixed seed gives the same noise on each run, so a failure can be repeated. The bytes are
    // taken from bit 16 upwards because the low bits of such a generator repeat after a short
    // period.
    Bytes noise(3000);
    for (uint32_t i = 0, seed = 7; i < noise.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        noise[i] = static_cast<uint8_t>(seed >> 16);
    }
    Bytes truncatedBmp = test::solidBmp(12, 30, 0x00FF00);
    // Half of the file is left, so it still starts as a real BMP does and ends too early.
    truncatedBmp.resize(truncatedBmp.size() / 2);
    // Puts the descriptor in front of the other members, under the name the pool looks for in a
    // skin called Bad. The members are taken by value, so the caller's list stays as it was.
    const auto zip = [](const Descriptor& descriptor, Members members = {}) {
        members.insert(members.begin(), {"Bad.tsk", test::toBytes(descriptor.text())});
        return members;
    };
    // Each write leaves Bad.VSK with one kind of fault, and the last one removes it. The failure
    // text must begin with the file at fault: the archive, the descriptor or the bitmap. Noise as
    // a descriptor has no valid line, so the message names the first key and counts the rest: 1 +
    // 2042 = 2043 keys.
    const struct {
        const char* name;
        std::function<void()> write;
        const char* file;    // the text naming the file at fault
        const char* reason;  // a telling part of the reason
    } cases[] = {
        {"random bytes", [&] { writeBad(noise); }, "Bad.VSK: not a readable zip archive", "zip"},
        {"a zip without a descriptor",
         [&] { test::writeZip(folder.path() / "Bad.VSK", {{"vu.bmp", test::solidBmp(2, 2, 0)}}); },
         "Bad.tsk in Bad.VSK: ", "no member Bad.tsk"},
        {"a descriptor of noise", [&] { test::writeZip(folder.path() / "Bad.VSK", {{"Bad.tsk", noise}}); },
         "Bad.tsk in Bad.VSK: ", "no valid line for the key BackgroundLogo and 2042 more"},
        {"a descriptor line that fails",
         [&] {
             // The rectangle has two numbers instead of four. The picture is packed as well, so
             // the bad line is the one thing to complain about.
             test::writeZip(folder.path() / "Bad.VSK",
                            zip(descriptorOf(kGood).set("ChRightTextLabel", "[COORDINATES] 1, 2"),
                                {{"vu.bmp", test::solidBmp(2, 2, 0)}}));
         },
         "Bad.tsk in Bad.VSK: ", "no valid line for the key ChRightTextLabel"},
        {"a key given twice",
         [&] {
             // append() adds a second line for a key that already has one, whereas set() gives the
             // key its value. Both lines are valid on their own; the repetition is the fault.
             test::writeZip(folder.path() / "Bad.VSK",
                            zip(descriptorOf(kGood).append("ChRightTextLabel = [COORDINATES] 1, 2, 3, 4"),
                                {{"vu.bmp", test::solidBmp(2, 2, 0)}}));
         },
         "Bad.tsk in Bad.VSK: ", "more than once"},
        {"a descriptor naming a missing bitmap",
         [&] { test::writeZip(folder.path() / "Bad.VSK", zip(descriptorOf(kGood))); }, "vu.bmp in Bad.VSK: ",
         "no member vu.bmp"},
        {"a bitmap that is cut short",
         [&] { test::writeZip(folder.path() / "Bad.VSK", zip(descriptorOf(kGood), {{"vu.bmp", truncatedBmp}})); },
         "vu.bmp in Bad.VSK: ", "BMP"},
        {"a bitmap of noise",
         [&] { test::writeZip(folder.path() / "Bad.VSK", zip(descriptorOf(kGood), {{"vu.bmp", noise}})); },
         "vu.bmp in Bad.VSK: ", "BMP"},
        {"no archive at all", [&] { std::filesystem::remove(folder.path() / "Bad.VSK"); }, "Bad.VSK: ",
         "no such skin archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        SkinLoadFailure failure;
        EXPECT_FALSE(pool.loadSkin("Bad", &failure));
        const std::string text = failure.text();
        // rfind with position 0 looks at the start alone, so the text must begin with the file's
        // name and not merely contain it.
        EXPECT_EQ(text.rfind(c.file, 0), 0u) << text;
        EXPECT_NE(failure.reason.find(c.reason), std::string::npos) << text;
        // The comparison includes the picture's cache key, so loading the old skin again after a
        // failure would not go unnoticed.
        EXPECT_EQ(served(pool), before);
        EXPECT_TRUE(pool.ownsBitmap(kMeter));
    }
}

TEST_F(SkinReplacement, AnAcceptedSkinTakesThePlaceOfTheOneInUseWhole)
{
    writeSkin(folder.path(), "Other", kOther);
    ASSERT_TRUE(pool.loadSkin("Good"));
    const Served good = served(pool);
    ASSERT_TRUE(pool.loadSkin("Other"));
    const Served other = served(pool);

    // This pool has never held Good. If the replaced pool answers just as it does, nothing of the
    // earlier skin is left in the answers compared.
    CBitmapPool fresh;
    fresh.setSkinsFolder(folder.path());
    ASSERT_TRUE(fresh.loadSkin("Other"));
    Served expected = served(fresh);
    expected.picture = other.picture;  // a picture of its own in each pool
    EXPECT_EQ(other, expected);
    EXPECT_NE(other.picture, good.picture);
    // Left 3 plus the width 5 gives 8, and top 48 plus the height 30 gives 78.
    EXPECT_EQ(other.pictureRect, (Rect{3, 48, 8, 78}));
}

// The program's pool, lent to a test and given back holding LightBlue, which the other tests of
// the program draw with.
class LentProgramPool {
public:
    explicit LentProgramPool(const std::filesystem::path& folder) { pool.setSkinsFolder(folder); }
    // Runs as well when a failed assertion leaves the test early, so later tests get their skin
    // back in that case too.
    ~LentProgramPool()
    {
        pool.setSkinsFolder(uitest::kSkinsFolder);
        EXPECT_TRUE(pool.loadSkin("LightBlue"));
    }
    // Refers to the program's one pool and does not copy it. The initializer runs before the
    // constructor's body, which already uses it.
    CBitmapPool& pool = *getBitmapPool();
};

// Strips set their items' faces on the poll thread (the item takes its rectangle from the
// program's pool) while the user interface loads skins, good and bad: every answer comes from
// one whole skin.
TEST_F(SkinReplacement, StripsOnThePollThreadMeetOneWholeSkinWhileSkinsAreLoaded)
{
    writeSkin(folder.path(), "Other", kOther);
    // The descriptor is complete but its picture is not packed, so the load is refused after the
    // descriptor has been read, not at the first look at the archive.
    test::writeZip(folder.path() / "Bad.VSK", {{"Bad.tsk", test::toBytes(descriptorOf(kGood).text())}});
    LentProgramPool lent(folder.path());
    CBitmapPool& shared = lent.pool;
    ASSERT_TRUE(shared.loadSkin("Good"));
    const Rect goodRect{58, 48, 70, 78};
    const Rect otherRect{3, 48, 8, 78};

    // The reading thread counts bad answers, and the test's own thread judges the total after the
    // join.
    std::atomic<bool> loading{true};
    std::atomic<int> torn{0};
    std::thread poll([&] {
        CIndicatorItem item(nullptr);
        // Ends when the loads are done, or after a million rounds if that comes first, so the
        // thread cannot run for ever.
        for (int round = 0; round < 1'000'000 && loading.load(); ++round) {
            item.setFaces(kMeter, -1, -1, -1);
            const Rect rect = item.getRect();
            const COLORREF colour = shared.getColor(kPaneColour);
            const QImage picture = shared.getBitmap(kMeter, nullptr);
            // A load may finish between two of these calls, so rectangle and colour may rightly
            // belong to different skins. Each answer is therefore checked by itself: it must be
            // one of the two known values, and the picture must not be null.
            if ((rect != goodRect && rect != otherRect) || (colour != RGB(9, 9, 9) && colour != RGB(1, 2, 3)) ||
                picture.isNull())
                ++torn;
        }
    });
    // The refused skin comes up once while Good is in use and once while Other is. Sixteen loads
    // go through this order four times, and the last one leaves Good in place.
    const char* const order[] = {"Bad", "Other", "Bad", "Good"};
    for (int load = 0; load < 16; ++load)
        shared.loadSkin(order[load % 4]);
    loading = false;
    // The thread uses the shared pool through a reference, so it must have ended before the lent
    // pool is given back at the end of the test.
    poll.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
} // namespace ui
