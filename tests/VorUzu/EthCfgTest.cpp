// The Ethernet settings: their defaults on a fresh installation, and that an object stores its
// values when it goes.
#include "VorUzu/EthCfg.h"

#include "tests/platform/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using test_support::ScopedEnv;
using test_support::TempFolder;

// Each test runs against its own settings file: the constructor points XDG_CONFIG_HOME at the
// temporary folder before the test body creates a CEthCfg, so what is loaded and stored stays
// inside that folder.
class EthCfgTest : public ::testing::Test {
protected:
    EthCfgTest() : m_config("XDG_CONFIG_HOME", m_temp.path().c_str()) {}
    std::filesystem::path file() const { return m_temp.path() / "volmara" / "settings.ini"; }

    // Must stay declared ahead of m_config, whose initializer already calls m_temp.path(). Members
    // are destroyed in reverse, so the folder outlives the variable that points to it.
    TempFolder m_temp;
    ScopedEnv m_config;
};

TEST_F(EthCfgTest, AFreshInstallationEnablesOnlyTheFirstPairOnTheNetwork)
{
    {
        // The inner block ends this object's life, and with it triggers the store, before the file
        // is compared below.
        CEthCfg cfg;
        // Slots count from 1 but the array from 0, so slot 1 is checked against enabled[0].
        const bool enabled[] = {true, false, false, false};
        for (int slot = 1; slot <= 4; ++slot) {
            EXPECT_EQ(cfg.isEnabled(slot), enabled[slot - 1]) << slot;
            EXPECT_FALSE(cfg.usesLocalHost(slot)) << slot;
        }
        EXPECT_EQ(cfg.getNQueries(), 32);
    }
    // Leaving writes all nine values in their order.
    EXPECT_EQ(TempFolder::read(file()),
              "[Software\\HARVIK\\Volmara\\VorUzu\\Ethernet Slot]\n"
              "Enabled 1=true\nLocal Host 1=false\nEnabled 2=false\nLocal Host 2=false\n"
              "Enabled 3=false\nLocal Host 3=false\nEnabled 4=false\nLocal Host 4=false\n"
              "N Queries=32\n");
}

TEST_F(EthCfgTest, ChangesAreStoredWhenTheObjectGoes)
{
    {
        CEthCfg cfg;
        cfg.setEnabled(1, false);
        cfg.setEnabled(3, true);
        cfg.setLocalHost(3, true);
        // 0 differs from the default of 32, so reading 0 back below shows a stored value and not
        // the default.
        cfg.setNQueries(0);
        cfg.setEnabled(5, true);  // no fifth pair
        cfg.setLocalHost(0, true);
        EXPECT_FALSE(cfg.isEnabled(5));
        EXPECT_FALSE(cfg.usesLocalHost(0));
    }
    // Created after the first object is gone, so it starts from the values that one stored.
    CEthCfg cfg;
    EXPECT_FALSE(cfg.isEnabled(1));
    EXPECT_TRUE(cfg.isEnabled(3));
    EXPECT_TRUE(cfg.usesLocalHost(3));
    EXPECT_EQ(cfg.getNQueries(), 0);

    // The struct's array counts from 0: pair 3, set above, is found in slots[2].
    const CEthServer::CEthSettings settings = cfg.getEthSettings();
    EXPECT_FALSE(settings.slots[0].enabled);
    EXPECT_TRUE(settings.slots[2].enabled);
    EXPECT_TRUE(settings.slots[2].localHost);
    EXPECT_FALSE(settings.slots[3].enabled);
    EXPECT_EQ(settings.nQueries, 0);
}

TEST_F(EthCfgTest, TheTestSettingsOfTheNoteAreReadAndOtherSectionsKept)
{
    TempFolder::write(file(),
                      "[Software\\HARVIK\\Volmara\\View Mode]\nSync Dir=0\n\n"
                      "[Software\\HARVIK\\Volmara\\VorUzu\\Ethernet Slot]\n"
                      "Enabled 1=TRUE\nLocal Host 1=true\nN Queries=abc\n");
    {
        CEthCfg cfg;
        EXPECT_TRUE(cfg.isEnabled(1));
        EXPECT_TRUE(cfg.usesLocalHost(1));
        // The file has no entry for pair 2, so its default applies.
        EXPECT_FALSE(cfg.isEnabled(2));
        EXPECT_EQ(cfg.getNQueries(), 0);  // no digits read as 0: the node's own count
    }
    // Checked after the block, because the object rewrites the file when it goes.
    EXPECT_NE(TempFolder::read(file()).find("[Software\\HARVIK\\Volmara\\View Mode]\nSync Dir=0\n"), std::string::npos);
}

TEST_F(EthCfgTest, ReadingTheStoredSettingsWritesNothing)
{
    // Starting the service reads the settings; a missing file stays missing, and a damaged one
    // gives what it holds and stays byte for byte as it was.
    CEthServer::CEthSettings settings = CEthCfg::readStored();
    EXPECT_TRUE(settings.slots[0].enabled);
    EXPECT_FALSE(settings.slots[0].localHost);
    EXPECT_EQ(settings.nQueries, 32);
    EXPECT_FALSE(std::filesystem::exists(file()));

    // Usable entries stand between the broken lines: "Enabled 2" follows an entry without a name,
    // so reading has to go on past it.
    const std::string damaged = "garbage without a section\n[Software\\HARVIK\\Volmara\\VorUzu\\Ethernet Slot]\n"
                                "Local Host 1=true\n=no name\nEnabled 2=true\n[unclosed\n";
    TempFolder::write(file(), damaged);
    settings = CEthCfg::readStored();
    // "Enabled 1" is absent from the damaged text, so true is the default here.
    EXPECT_TRUE(settings.slots[0].enabled);
    EXPECT_TRUE(settings.slots[0].localHost);
    EXPECT_TRUE(settings.slots[1].enabled);
    EXPECT_EQ(TempFolder::read(file()), damaged);
}

}  // namespace
