// The frame's settings in the profile: written and read back, the disguised connection
// password, the negated synchronisation direction, and the window placement kept on the desktop.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <QGuiApplication>
#include <QScreen>

#include "platform/SettingsFile.h"
#include "tests/app/support/AppFixture.h"
#include "ui/platform/Profile.h"

using namespace apptest;

namespace {

// Checks what the frame writes to the profile and what it makes of it when reading back. The
// settings tests go from document to profile through saveLockSettings and from profile to document
// through loadSettings; the placement test writes the profile directly, restores the window and
// saves it again. Raw profile values are read with -1 as the fallback, so a missing entry cannot
// pass for a stored 0 or 1.
class FrameSettingsTest : public FrameFixture {
protected:
    // Reads the whole settings file as plain text, past the profile functions, to see what really
    // stands on disk. A file that cannot be opened gives an empty text.
    static std::string settingsText()
    {
        std::ifstream file(platform::SettingsFile::pathOf(platform::SettingsFile::CurrentUser));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    static QRect desktop() { return QGuiApplication::primaryScreen()->geometry(); }
};

TEST_F(FrameSettingsTest, LockAndSynchronisationSettingsComeBackAsTheyWereStored)
{
    // Apart from the synchronisation direction, the settings that have a default checked in the
    // next test are given the opposite value here, so a setting that was not stored would show up.
    document->setLockType(LOCK_TYPE_OPERATIONS);
    document->setConfirmLockType(false);
    document->setPasswordProtection(true);
    document->setLockPassword("xyz!");
    document->setSyncDirection(0);
    document->setConfirmSyncDirection(false);
    document->setSortGroups(false);
    document->setConnectionPassword("secret");
    frame->saveLockSettings();

    EXPECT_EQ(ui::Profile::getInt("View Mode", "Sync Dir", -1), 1) << "stored negated";
    EXPECT_EQ(settingsText().find("secret"), std::string::npos) << "the connection password is disguised";

    // A new document and a new frame, so the values checked below can only have come through the
    // profile.
    CTarnixDoc fresh(network);
    CMainFrame second(fresh, network);
    second.loadSettings();
    EXPECT_EQ(fresh.getLockType(), LOCK_TYPE_OPERATIONS);
    EXPECT_FALSE(fresh.getConfirmLockType());
    EXPECT_TRUE(fresh.getPasswordProtection());
    EXPECT_STREQ(fresh.getLockPassword().c_str(), "xyz!");
    EXPECT_EQ(fresh.getSyncDirection(), 0);
    EXPECT_FALSE(fresh.getConfirmSyncDirection());
    EXPECT_FALSE(fresh.getSortGroups());
    EXPECT_STREQ(fresh.getConnectionPassword().c_str(), "secret");
}

TEST_F(FrameSettingsTest, MissingSettingsGiveTheDefaults)
{
    // Nothing is saved first, so every value below is what loadSettings falls back on.
    frame->loadSettings();
    EXPECT_EQ(document->getLockType(), LOCK_TYPE_CONFIGURATION);
    EXPECT_TRUE(document->getConfirmLockType());
    EXPECT_FALSE(document->getPasswordProtection());
    EXPECT_EQ(document->getSyncDirection(), 0) << "Sync Dir 1 (the default) is direction 0";
    EXPECT_TRUE(document->getConfirmSyncDirection());
    EXPECT_TRUE(document->getSortGroups());
    EXPECT_FALSE(document->isConfigurationLocked());
    EXPECT_FALSE(document->isOperationsLocked());
}

TEST_F(FrameSettingsTest, TheWindowPlacementIsKeptOnTheDesktop)
{
    const QRect d = desktop();
    struct Case {
        int left, top, right, bottom;
        QRect expected;  // left, top, right (exclusive), bottom (exclusive)
    };
    // QRect built from two points includes both corners, so an exclusive edge of 600 becomes 599.
    // On a desktop of 800 x 600 the first case ends at min(950, 780) - 1 = 779 and min(750, 570) -
    // 1 = 569; the second keeps the same margins, 20 at the left, top and right and 30 at the
    // bottom.
    const Case cases[] = {
        // A first start: 50, 50 to 950, 750, cut to the desktop.
        {0, 0, 0, 0, QRect(QPoint(50, 50), QPoint(std::min(950, d.right() + 1 - 20) - 1, std::min(750, d.bottom() + 1 - 30) - 1))},
        // Saved on a monitor that is gone.
        {5000, 4000, 6000, 5000, QRect(QPoint(d.left() + 20, d.top() + 20), QPoint(d.right() - 20, d.bottom() - 30))},
        // On the desktop and wide enough for the widest tool bar: kept as it is.
        {100, 80, 600, 400, QRect(QPoint(100, 80), QPoint(599, 399))},
    };
    for (const Case& c : cases) {
        ui::Profile::writeInt("App Window Size", "Left", c.left);
        ui::Profile::writeInt("App Window Size", "Top", c.top);
        ui::Profile::writeInt("App Window Size", "Right", c.right);
        ui::Profile::writeInt("App Window Size", "Bottom", c.bottom);
        frame->restoreWindowPlacement();
        EXPECT_EQ(frame->geometry(), c.expected) << c.left << "," << c.top;
        // Saves the corrected placement over the one written above. The right edge is stored
        // exclusive again, so 599 goes back as 600 and a further restore would not shrink the
        // window.
        frame->saveSettings();
        EXPECT_EQ(ui::Profile::getInt("App Window Size", "Left", -1), c.expected.left());
        EXPECT_EQ(ui::Profile::getInt("App Window Size", "Right", -1), c.expected.right() + 1);
        // The same frame serves all cases; hiding it lets the next one start from a window that is
        // not on screen.
        frame->hide();
    }
}

} // namespace
