// The skin choice: a skin that cannot be loaded is refused with a message naming the file at
// fault, and neither the skin in use nor the stored choice changes; a good one is used and stored.
#include <cstdint>
#include <fstream>
#include <string>

#include <QImage>
#include <QListWidget>

#include "app/CSkinSelect.h"
#include "res/ResourceIds.h"
#include "tests/app/support/AppFixture.h"
#include "tests/ui/support/BuildFolders.h"
#include "tests/ui/toolkit/support/SkinFiles.h"
#include "ui/platform/Profile.h"
#include "ui/toolkit/CBitmapPool.h"

namespace apptest {
namespace {

using ui::test::Descriptor;

constexpr int kMeter = 3539;       // "ChRigthVU"
constexpr int kPaneColour = 1000;  // "CtrlModeBckndCol"

// The colour is what tells these skins apart when read back through kPaneColour; the picture is
// only named here, and whether the archive holds vu.bmp is up to the caller.
Descriptor skinWithColour(const std::string& colour)
{
    Descriptor skin;
    skin.set("ChRigthVU", "vu.bmp, 58, 48").set("CtrlModeBckndCol", colour);
    return skin;
}

class SkinSelectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two skins differ in picture width as well as colour, 12 against 4 pixels, so either
        // one shows which skin the pool draws with.
        ui::test::writeSkin(folder.path(), "Good", skinWithColour("9, 9, 9"), {{"vu.bmp", ui::test::solidBmp(12, 30, 0)}});
        ui::test::writeSkin(folder.path(), "Other", skinWithColour("1, 2, 3"), {{"vu.bmp", ui::test::solidBmp(4, 30, 0)}});
        pool->setSkinsFolder(folder.path());
        // A fatal failure here skips the test body, but TearDown still runs and puts the pool
        // back.
        ASSERT_TRUE(pool->loadSkin("Good"));
        ui::Profile::writeString("Settings", "Skin", "Good");
    }
    void TearDown() override
    {
        // The other tests of the program draw with LightBlue.
        pool->setSkinsFolder(uitest::kSkinsFolder);
        EXPECT_TRUE(pool->loadSkin("LightBlue"));
    }

    // Opens the dialog, chooses the skin and presses OK; true when the dialog ended.
    bool choose(const std::string& name)
    {
        // -1 is neither Accepted (1) nor Rejected (0), so it also stands for a dialog whose run
        // never took place.
        int result = -1;
        ui.modalRuns.push_back([&](QDialog& dialog) {
            auto* list = dynamic_cast<CSkinSelect&>(dialog).controls().itemAs<QListWidget>(res::IDC_SKIN_LIST);
            const auto found = list->findItems(QString::fromStdString(name), Qt::MatchExactly);
            EXPECT_EQ(found.size(), 1) << name;
            if (!found.empty()) list->setCurrentItem(found.front());
            // Marks the result before OK: an accept() that closes the dialog sets it to 1, one
            // that refuses the skin leaves -1, and choose() then returns false.
            dialog.setResult(-1);
            dialog.accept();
            result = dialog.result();
            return result;
        });
        CSkinSelect dialog(nullptr);
        dialog.doModal();
        return result == QDialog::Accepted;
    }
    std::string storedChoice() const { return ui::Profile::getString("Settings", "Skin", ""); }

    PrivateSettings settings;
    ui::test::TempFolder folder;
    ui::CBitmapPool* pool = ui::getBitmapPool();
    uitest::ScriptedUiServices ui;
    // Has to be declared after ui, which it refers to: members are built in order and destroyed in
    // reverse, so ui outlives it.
    ui::ScopedUiServices scopedUi{ui};
};

TEST_F(SkinSelectTest, ASkinThatCannotBeLoadedIsNeitherUsedNorStored)
{
    // The seed is fixed, so each run writes the same bytes. The unsigned product wraps modulo 2^32
    // and the byte is taken from bits 16 to 23: seed 3 becomes 3310558080, which gives 0x53 first.
    std::string noise(2000, '\0');
    for (uint32_t i = 0, seed = 3; i < noise.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        noise[i] = static_cast<char>(seed >> 16);
    }
    std::ofstream(folder.path() / "Random.VSK", std::ios::binary) << noise;
    ui::test::writeZip(folder.path() / "BadDescriptor.VSK", {{"BadDescriptor.tsk", ui::test::toBytes(noise)}});
    ui::test::writeSkin(folder.path(), "NoPicture", skinWithColour("5, 5, 5"));
    ui::test::writeSkin(folder.path(), "BadPicture", skinWithColour("5, 5, 5"), {{"vu.bmp", ui::test::toBytes("BM")}});
    const struct {
        const char* skin;
        const char* file;  // how the message names the file at fault
    } cases[] = {
        {"Random", "Random.VSK: not a readable zip archive"},
        {"BadDescriptor", "BadDescriptor.tsk in BadDescriptor.VSK: no valid line"},
        {"NoPicture", "vu.bmp in NoPicture.VSK: no member vu.bmp"},
        {"BadPicture", "vu.bmp in BadPicture.VSK: not a usable BMP"},
    };
    // QImage copies that share their data have the same cacheKey(), so comparing keys later shows
    // whether the pool still hands out this very picture, which equal pixels would not prove.
    const QImage picture = pool->getBitmap(kMeter, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin);
        ui.messageBoxes.clear();
        EXPECT_FALSE(choose(c.skin));  // open for another choice
        ASSERT_EQ(ui.messageBoxes.size(), 1u);
        EXPECT_NE(ui.messageBoxes.front().text.find(std::string("\"") + c.skin + "\""), std::string::npos)
            << ui.messageBoxes.front().text;
        EXPECT_NE(ui.messageBoxes.front().text.find(c.file), std::string::npos) << ui.messageBoxes.front().text;
        EXPECT_EQ(storedChoice(), "Good");
        // The last two skins have a readable descriptor with 5, 5, 5; a load that took over the
        // colour before failing on the picture would show here.
        EXPECT_EQ(pool->getColor(kPaneColour), ui::RGB(9, 9, 9));
        EXPECT_EQ(pool->getBitmap(kMeter, nullptr).cacheKey(), picture.cacheKey());
    }
}

TEST_F(SkinSelectTest, AGoodSkinIsUsedAndStored)
{
    EXPECT_TRUE(choose("Other"));
    EXPECT_TRUE(ui.messageBoxes.empty());
    EXPECT_EQ(storedChoice(), "Other");
    EXPECT_EQ(pool->getColor(kPaneColour), ui::RGB(1, 2, 3));
    EXPECT_EQ(pool->getBitmap(kMeter, nullptr).width(), 4);
}

} // namespace
} // namespace apptest
