// Start-up: the state the previous run left (locks, last file, online) and the start-up choice
// when the program starts without a configuration.
#include <gtest/gtest.h>

#include <filesystem>

#include <QAbstractButton>

#include "app/CStartup.h"
#include "res/ProgramImages.h"
#include "res/ResourceIds.h"
#include "tests/app/support/AppFixture.h"
#include "tests/ui/support/BuildFolders.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/Profile.h"

using namespace apptest;
using CMode = CAppState::CMode;

namespace {

class StartupFlowTest : public FrameFixture {
protected:
    int startupChoices() const
    {
        int count = 0;
        for (const std::string& title : ui.modalTitles) count += title.empty() ? 1 : 0;
        return count;
    }
};

TEST_F(StartupFlowTest, WithoutFileOrLockTheStartupChoiceIsOfferedAndAnEmptyConfigurationStaysOffline)
{
    // The answer is queued before startUp(), because the dialog runs inside it; a queue that is
    // empty afterwards proves that the choice was really shown.
    answerDialog<CStartup>(CStartup::CREATE_EMPTY);
    startUp(false);
    EXPECT_TRUE(ui.modalRuns.empty()) << "the start-up choice was not offered";
    EXPECT_EQ(document->getMode().getValue(), CMode::OFFLINE);
    EXPECT_FALSE(frame->isStarting());
    // Nothing of the start-up's own state change is written.
    EXPECT_EQ(ui::Profile::getInt("View Mode", "Online", -1), -1);
}

TEST_F(StartupFlowTest, AFileFromTheCommandLineStartsOfflineWithoutAChoice)
{
    startUp(true);
    EXPECT_EQ(ui.modalTitles.size(), 0u);
    EXPECT_EQ(document->getMode().getValue(), CMode::OFFLINE);
}

TEST_F(StartupFlowTest, OpeningASavedConfigurationFromTheChoiceStaysOffline)
{
    const std::string path = savedConfiguration();
    answerDialog<CStartup>(CStartup::OPEN);
    // Two answers are used in turn: the choice ends with OPEN, then the file dialog it leads to
    // takes this path.
    ui.fileAnswers.push_back(path);
    startUp(false);
    ASSERT_EQ(ui.openRequests.size(), 1u);
    EXPECT_EQ(ui.openRequests[0].filter, "Volmara (*.cfa)|*.cfa|All Files (*.*)|*.*");
    EXPECT_EQ(document->GetPathName(), path);
    EXPECT_EQ(document->getMode().getValue(), CMode::OFFLINE);
}

TEST_F(StartupFlowTest, ALockedInstallationReopensItsLastFileAndGoesOnlineWithoutAQuestion)
{
    const std::string path = savedConfiguration();
    network.bridgesOnNetwork = {ScriptedNetwork::found(1, "127.0.0.2")};
    ui::Profile::writeInt("View Mode", "Cfg Locked", 1);
    ui::Profile::writeInt("View Mode", "Sync Action", 0);
    ui::Profile::writeString("View Mode", "Last Used File", path);
    // The stored state must be complete before startUp() runs: the lock, the last file and this
    // flag together lead to the connection.
    ui::Profile::writeInt("View Mode", "Online", 1);
    startUp(false);
    EXPECT_TRUE(document->isConfigurationLocked());
    EXPECT_EQ(document->GetPathName(), path);
    EXPECT_EQ(document->getMode().getValue(), CMode::ONLINE);
    EXPECT_EQ(network.connects.size(), 1u);
    EXPECT_EQ(ui.modalTitles.size(), 0u) << "no start-up choice, no password";
    EXPECT_TRUE(ui.messageBoxes.empty());
}

TEST_F(StartupFlowTest, ALockedRestartAsksNoDirectionEvenWhenTheSettingsAskForOne)
{
    const std::string path = savedConfiguration();
    network.bridgesOnNetwork = {ScriptedNetwork::found(1, "127.0.0.2")};
    ui::Profile::writeInt("View Mode", "Operations Locked", 1);
    // With 1 the document asks for the direction, as getConfirmSyncDirection() confirms at the
    // end. The test before stores 0, so only here does the missing question show the effect of the
    // lock.
    ui::Profile::writeInt("View Mode", "Sync Action", 1);
    ui::Profile::writeString("View Mode", "Last Used File", path);
    ui::Profile::writeInt("View Mode", "Online", 1);
    startUp(false);
    EXPECT_EQ(document->getMode().getValue(), CMode::ONLINE);
    EXPECT_EQ(network.connects.size(), 1u);
    EXPECT_EQ(ui.modalTitles, std::vector<std::string>{}) << "no direction question, no password";
    EXPECT_TRUE(document->getConfirmSyncDirection()) << "the setting itself is kept for the next time";
}

TEST_F(StartupFlowTest, ALockedInstallationWithoutLastFileStaysNewAndOffline)
{
    // The lock is the only thing stored. There is no file to reopen, yet the lock alone keeps the
    // start-up choice away, unlike in the first test.
    ui::Profile::writeInt("View Mode", "Operations Locked", 1);
    startUp(false);
    EXPECT_TRUE(document->isOperationsLocked());
    EXPECT_EQ(document->getMode().getValue(), CMode::OFFLINE);
    EXPECT_EQ(ui.modalTitles.size(), 0u);
}

TEST_F(StartupFlowTest, ALastFileThatCannotBeOpenedIsReportedAndTheProgramStaysOffline)
{
    ui::Profile::writeInt("View Mode", "Cfg Locked", 1);
    ui::Profile::writeString("View Mode", "Last Used File", (settings.folder() / "gone.cfa").string());
    // The previous run was online, so ending offline below is due to the file that cannot be
    // opened and not to a missing flag.
    ui::Profile::writeInt("View Mode", "Online", 1);
    startUp(false);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    // The mask keeps bits 4 to 7, which hold the icon in Win32 style flags, so the button set in
    // the low bits does not matter: 0x11 would compare as 0x10.
    EXPECT_EQ(ui.messageBoxes[0].flags & 0xF0, ui::MB_ICONSTOP);
    EXPECT_EQ(document->getMode().getValue(), CMode::OFFLINE);
    EXPECT_FALSE(frame->isStarting());
}

// The choice's buttons show their pictures drawn at the size they have on the screen, in each
// look: a picture scaled from another size drops strokes of its caption (the bar of the e's).
TEST(StartupChoiceTest, ButtonsShowTheirPicturesDrawnAtTheSizeTheyAreShown)
{
    struct Button {
        unsigned command;
        unsigned up, pressed;
    };
    const Button buttons[] = {{res::ID_STARTUP_CREATE_EMPTY, 190, 192},
                              {res::ID_STARTUP_OPEN_SAVED, 203, 205},
                              {res::ID_STARTUP_UPLOAD, 238, 240}};
    CStartup dialog(nullptr);
    dialog.create();
    // QPixmap::save() does not create folders, so a missing one would fail the check below.
    std::filesystem::create_directories(uitest::kScreenshotFolder);
    EXPECT_TRUE(dialog.grab().save(QString(uitest::kScreenshotFolder) + "/dialog-startup.png"));
    // Renders the button and compares it pixel by pixel with the picture drawn for the button's
    // current size, so a picture scaled from another size fails. Both sides become RGB32 to keep a
    // different image format from counting.
    auto shows = [](QAbstractButton& button, unsigned picture) {
        return button.grab().toImage().convertToFormat(QImage::Format_RGB32) ==
               res::programBitmap(picture, button.size()).convertToFormat(QImage::Format_RGB32);
    };
    for (const Button& b : buttons) {
        auto* button = qobject_cast<QAbstractButton*>(dialog.getDlgItem(b.command));
        ASSERT_NE(button, nullptr) << b.command;
        // As the dialog places it, and smaller and larger as other fonts would make it.
        for (const QSize size : {button->size(), QSize(200, 27), QSize(450, 66)}) {
            SCOPED_TRACE(testing::Message() << b.command << " at " << size.width() << " x " << size.height());
            button->resize(size);
            // setDown() changes only the look: it emits neither pressed() nor clicked(), so no
            // command of the dialog is triggered.
            button->setDown(false);
            EXPECT_TRUE(shows(*button, b.up));
            button->setDown(true);
            EXPECT_TRUE(shows(*button, b.pressed));
        }
    }
    dialog.close();
}

} // namespace
