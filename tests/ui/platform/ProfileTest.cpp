// The application profile shares the settings file with the driver's store and never fails a
// read.
#include <gtest/gtest.h>

#include "VorUzu/CfgPersistence.h"
#include "tests/platform/support/TempFolder.h"
#include "ui/platform/Profile.h"

using test_support::ScopedEnv;
using test_support::TempFolder;
using ui::Profile;

// The defaults passed to the reads differ from the values written, so a lost value can't pass for
// a stored one.
TEST(ProfileTest, ValuesRoundTripBesideTheDriversSettingsInOneFile)
{
    TempFolder folder;
    // Set before the first Profile call, because the settings file is looked up below this folder.
    ScopedEnv config("XDG_CONFIG_HOME", folder.path().c_str());

    EXPECT_EQ(Profile::getInt("View Mode", "Online", 7), 7);
    EXPECT_EQ(Profile::getString("Settings", "Skin", "LightBlue"), "LightBlue");
    ASSERT_TRUE(Profile::writeInt("View Mode", "Online", 1));
    ASSERT_TRUE(Profile::writeString("Settings", "Skin", "Dark Blue"));
    // A negative number has to survive being stored as text.
    ASSERT_TRUE(Profile::writeInt("App Window Size", "Left", -20));
    EXPECT_EQ(Profile::getInt("View Mode", "Online", 7), 1);
    EXPECT_EQ(Profile::getString("Settings", "Skin", "LightBlue"), "Dark Blue");
    EXPECT_EQ(Profile::getInt("App Window Size", "Left", 0), -20);

    // The driver reads the same section of the same file.
    CCfgPersistence driver;
    // The driver is given the bare section name; the file holds it under the longer prefix checked
    // below.
    ASSERT_TRUE(driver.setSection("View Mode", 0));
    EXPECT_EQ(driver.readInt("Online", 0), 1);
    const std::string file = TempFolder::read(folder.path() / "volmara" / "settings.ini");
    EXPECT_NE(file.find("[Software\\HARVIK\\Volmara\\View Mode]"), std::string::npos);

    // Only the named section goes: Online falls back to 7 while Skin in Settings keeps its value.
    EXPECT_TRUE(Profile::removeSection("View Mode"));
    EXPECT_EQ(Profile::getInt("View Mode", "Online", 7), 7);
    EXPECT_EQ(Profile::getString("Settings", "Skin", ""), "Dark Blue");
}

TEST(ProfileTest, DamagedOrRefusedValuesGiveTheDefault)
{
    TempFolder folder;
    ScopedEnv config("XDG_CONFIG_HOME", folder.path().c_str());
    // Three kinds of damage: a line with no key, an escape without hex digits, and a word where a
    // number is read.
    TempFolder::write(folder.path() / "volmara" / "settings.ini",
                      "[Software\\HARVIK\\Volmara\\Settings]\nnonsense line\nSkin=\\xZZ\nZoomed=yes\n");

    EXPECT_EQ(Profile::getString("Settings", "Skin", "LightBlue"), "LightBlue");
    EXPECT_EQ(Profile::getInt("Settings", "Zoomed", 3), 0);  // a text without digits reads 0
    // An empty section name is refused for reading and writing alike, even though Zoomed exists
    // under Settings.
    EXPECT_EQ(Profile::getInt("", "Zoomed", 3), 3);
    EXPECT_FALSE(Profile::writeInt("", "Zoomed", 1));
}
