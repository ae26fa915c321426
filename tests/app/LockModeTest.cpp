// The lock command: which lock it sets, the save offer before locking, leaving the lock by
// question or password, and the settings it stores.
#include <gtest/gtest.h>

#include "app/CDestructiveCrypt.h"
#include "app/CEncryptedPasswordValidationDlg.h"
#include "res/ResourceIds.h"
#include "tests/app/support/AppFixture.h"
#include "ui/platform/Profile.h"

using namespace apptest;

namespace {

// Sends the one lock command again and again and watches the document's two locks, the command's
// tick and the stored settings. The command toggles: unlocked, it may first offer to save and then
// sets the lock chosen by the lock type; locked, it asks a question or for a password before
// clearing it. Answers to message boxes, file choices and dialogs are queued beforehand, so each
// must be pushed before the command that uses it.
class LockModeTest : public FrameFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the document is used right after it. Confirming the lock
        // type is on by default and is switched off here so that locking runs without that dialog.
        FrameFixture::SetUp();
        document->setConfirmLockType(false);
        document->setLockType(LOCK_TYPE_CONFIGURATION);
    }
    // True means that the frame took the command, not that the lock changed: it is expected even
    // where the user cancels or saving fails.
    void lockCommand() { EXPECT_TRUE(frame->router().routeCommand(res::ID_VIEW_LOCK)); }
    bool ticked() { return frame->router().query(res::ID_VIEW_LOCK).check() == 1; }
};

TEST_F(LockModeTest, TheLockTypeDecidesWhichLockTheCommandSetsAndClears)
{
    struct Case {
        int lockType;
        bool configuration, operations;
        const char* question;
    };
    const Case cases[] = {
        {LOCK_TYPE_CONFIGURATION, true, false, "Unlock configuration? "},
        {LOCK_TYPE_OPERATIONS, false, true, "Unlock operations? "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lockType);
        // The recorded boxes are counted per case, two for each, so those of the case before must
        // go.
        ui.messageBoxes.clear();
        document->setLockType(c.lockType);
        lockCommand();
        EXPECT_EQ(document->isConfigurationLocked(), c.configuration);
        EXPECT_EQ(document->isOperationsLocked(), c.operations);
        EXPECT_TRUE(ticked());
        // Both entries are written on locking, the lock that is not set as 0; the fallback of -1
        // tells that from an entry never written.
        EXPECT_EQ(ui::Profile::getInt("View Mode", "Cfg Locked", -1), c.configuration ? 1 : 0);
        EXPECT_EQ(ui::Profile::getInt("View Mode", "Operations Locked", -1), c.operations ? 1 : 0);
        EXPECT_TRUE(ui.messageBoxes.empty()) << "locking asks nothing";

        ui.messageBoxAnswers.push_back(ui::IDNO);
        lockCommand();
        EXPECT_TRUE(ticked()) << "No keeps the lock";
        ui.messageBoxAnswers.push_back(ui::IDYES);
        lockCommand();
        EXPECT_FALSE(ticked());
        // Box 0 is the question answered No, box 1 the one answered Yes.
        ASSERT_EQ(ui.messageBoxes.size(), 2u);
        EXPECT_EQ(ui.messageBoxes[1].text, c.question);
        EXPECT_EQ(ui::Profile::getInt("View Mode", "Cfg Locked", -1), 0);
        EXPECT_EQ(ui::Profile::getInt("View Mode", "Operations Locked", -1), 0);
    }
}

TEST_F(LockModeTest, APasswordGuardsTheWayOutWhenProtectionIsOn)
{
    char scrambled[16];
    CDestructiveCrypt().Encrypt(scrambled, "stage");
    // The lock password is stored in its scrambled form, so it is encrypted before it is handed to
    // the document.
    document->setLockPassword(scrambled);
    document->setPasswordProtection(true);
    document->setLockType(LOCK_TYPE_OPERATIONS);
    lockCommand();
    ASSERT_TRUE(document->isOperationsLocked());

    // The dialog itself refuses a wrong password; Cancel leaves the lock on.
    answerDialog<CEncryptedPasswordValidationDlg>(ui::IDCANCEL);
    lockCommand();
    EXPECT_TRUE(document->isOperationsLocked());
    // No password is typed: the scripted result alone stands for a dialog that accepted one, and
    // the frame unlocks on that result.
    answerDialog<CEncryptedPasswordValidationDlg>(ui::IDOK);
    lockCommand();
    EXPECT_FALSE(document->isOperationsLocked());
    // The password dialog takes the place of the unlock question and does not come on top of it.
    EXPECT_TRUE(ui.messageBoxes.empty());
}

TEST_F(LockModeTest, ProtectionWithoutAStoredPasswordAsksNothing)
{
    document->setPasswordProtection(true);
    lockCommand();
    // The second command unlocks at once: protection is on, but there is no password to compare
    // with, so neither the dialog nor the question appears.
    lockCommand();
    EXPECT_FALSE(document->isConfigurationLocked());
    EXPECT_TRUE(ui.messageBoxes.empty());
    EXPECT_TRUE(ui.modalTitles.empty());
}

TEST_F(LockModeTest, UnsavedChangesAreOfferedForSavingBeforeLocking)
{
    addBridge(1);
    document->SetModifiedFlag(true);

    ui.messageBoxAnswers.push_back(ui::IDCANCEL);
    lockCommand();
    EXPECT_FALSE(document->isConfigurationLocked());
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text,
              "The configuration should be saved before activating lock mode since saving is not possible in lock "
              "mode.\nSave changes to Untitled?");
    EXPECT_EQ(ui.messageBoxes[0].flags, ui::MB_YESNOCANCEL | ui::MB_ICONEXCLAMATION);

    // The cancelled attempt left the document modified and unlocked, so the same offer comes again
    // and needs a new answer.
    ui.messageBoxAnswers.push_back(ui::IDNO);
    lockCommand();
    EXPECT_TRUE(document->isConfigurationLocked());
    EXPECT_TRUE(document->IsModified()) << "No locks without saving";
}

TEST_F(LockModeTest, ASaveThatFailsAbortsTheLock)
{
    addBridge(1);
    document->SetModifiedFlag(true);
    ui.messageBoxAnswers.push_back(ui::IDYES);
    // The untitled document has no path yet, so Yes leads on to a file choice, and the empty
    // answer cancels it.
    ui.fileAnswers.push_back(std::nullopt);  // the save path is cancelled
    lockCommand();
    EXPECT_FALSE(document->isConfigurationLocked());
    // The last text is checked because the offer to save was recorded before it.
    EXPECT_EQ(messageTexts().back(), "Failed to save document.");
}

TEST_F(LockModeTest, ClosingWhileLockedNeverAsksToSave)
{
    addBridge(1);
    // Locking a modified document would bring up the save offer, so the flag is cleared for the
    // lock and set again only once the lock is on.
    document->SetModifiedFlag(false);
    lockCommand();
    ASSERT_TRUE(document->isConfigurationLocked());
    document->SetModifiedFlag(true);
    ui.messageBoxes.clear();
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(ui.messageBoxes.empty());
    // Closing drops the changes instead of saving them, and the flag goes with them.
    EXPECT_FALSE(document->IsModified());
}

} // namespace
