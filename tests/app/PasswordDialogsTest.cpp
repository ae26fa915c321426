// The password dialogs: what keeps them open, with which message, and what they hand back.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/CDestructiveCrypt.h"
#include "app/CEncryptedPasswordValidationDlg.h"
#include "app/CPasswordSetupDialog.h"
#include "res/ResourceIds.h"
#include "tests/ui/support/ScriptedUiServices.h"

namespace {

// Runs the password dialogs with a script in place of the user. A test queues a function in
// ui.modalRuns before the call that opens the dialog; the function types into the fields, calls
// accept() and returns dialog.result() as the outcome of the modal run. A refused accept() leaves
// a result other than IDOK, so the same script can inspect the fields and try again. The message
// boxes raised on the way are recorded in the scripted services for the checks that follow.
class PasswordDialogsTest : public ::testing::Test {
protected:
    PasswordDialogsTest() : scoped(ui) {}

    static void type(ui::CDialog& dialog, unsigned id, const char* text)
    {
        dialog.controls().itemAs<QLineEdit>(id)->setText(text);
    }
    static QString text(ui::CDialog& dialog, unsigned id) { return dialog.controls().itemAs<QLineEdit>(id)->text(); }

    uitest::ScriptedUiServices ui;
    // Declared after the services it installs: members are destroyed in reverse order, so the
    // services are still alive when this one goes.
    ui::ScopedUiServices scoped;
};

TEST_F(PasswordDialogsTest, SetupRefusesMismatchesAndLengthsOutsideTheRange)
{
    struct Case {
        const char* entered;
        const char* confirmed;
        const char* message;  // null: accepted
    };
    // The first two pairs differ in one letter and in letter case only. The lengths sit at the
    // edges of 4 to 20: 3 is refused, 21 is refused, and 4 is accepted.
    const Case cases[] = {
        {"abcd", "abce", "The passwords you typed do not match. Type the new password in both text boxes."},
        {"Abcd", "abcd", "The passwords you typed do not match. Type the new password in both text boxes."},
        {"abc", "abc", "The new password must be 4 to 20 characters long."},
        {"abcdefghijklmnopqrstu", "abcdefghijklmnopqrstu", "The new password must be 4 to 20 characters long."},
        {"abcd", "abcd", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered);
        ui.messageBoxes.clear();
        CPasswordSetupDialog dialog(res::IDS_SET_LOCK_MODE_PASSWORD, res::IDS_PASSWORD_MUST_4_20, nullptr);
        bool stayedOpen = false;
        // Runs inside getNewPassword() below, while the locals it captures by reference are still
        // alive.
        ui.modalRuns.push_back([&](QDialog&) {
            EXPECT_FALSE(dialog.getDlgItem(res::IDC_OLD_PASSWORD)->isEnabled()) << "no old password to give";
            EXPECT_EQ(dialog.windowTitle().toStdString(), "Set Lock Mode Password");
            type(dialog, res::IDC_NEW_PASSWORD, c.entered);
            type(dialog, res::IDC_CONFIRM_PASSWORD, c.confirmed);
            dialog.accept();
            stayedOpen = dialog.result() != ui::IDOK;
            if (stayedOpen) {
                // A refusal empties both fields, so the user types the pair again from the start.
                EXPECT_TRUE(text(dialog, res::IDC_NEW_PASSWORD).isEmpty());
                EXPECT_TRUE(text(dialog, res::IDC_CONFIRM_PASSWORD).isEmpty());
            }
            return dialog.result();
        });
        CSTLString chosen;
        const bool set = dialog.getNewPassword(chosen, 4, 20);
        EXPECT_EQ(set, c.message == nullptr);
        if (c.message) {
            ASSERT_EQ(ui.messageBoxes.size(), 1u);
            EXPECT_EQ(ui.messageBoxes[0].text, c.message);
            // Compared without a mask: the icon is the only flag set, which leaves the plain OK
            // button.
            EXPECT_EQ(ui.messageBoxes[0].flags, ui::MB_ICONEXCLAMATION);
        } else {
            EXPECT_STREQ(chosen.c_str(), c.entered);
        }
    }
}

TEST_F(PasswordDialogsTest, ChangingTheLockPasswordNeedsTheOldOne)
{
    char stored[16];
    CDestructiveCrypt().Encrypt(stored, "old-one");
    // The first entry is wrong in letter case only and must be refused; the second is the right
    // one.
    for (const char* old : {"Old-one", "old-one"}) {
        SCOPED_TRACE(old);
        ui.messageBoxes.clear();
        COldPWEncryptedPWSetupDlg dialog(0, 0, nullptr);
        ui.modalRuns.push_back([&](QDialog&) {
            EXPECT_TRUE(dialog.getDlgItem(res::IDC_OLD_PASSWORD)->isEnabled());
            type(dialog, res::IDC_OLD_PASSWORD, old);
            // The new pair matches and its 7 characters are within range, so the old password
            // alone decides the outcome.
            type(dialog, res::IDC_NEW_PASSWORD, "new-one");
            type(dialog, res::IDC_CONFIRM_PASSWORD, "new-one");
            dialog.accept();
            return dialog.result();
        });
        CSTLString chosen;
        const bool changed = dialog.changePassword(chosen, 4, 20, stored);
        // Made a std::string because comparing two char pointers would compare addresses, not
        // text.
        EXPECT_EQ(changed, std::string(old) == "old-one");
        if (!changed) {
            ASSERT_EQ(ui.messageBoxes.size(), 1u);
            EXPECT_EQ(ui.messageBoxes[0].text,
                      "The old password is incorrect. Letters in the password must be typed in using the correct case.");
        }
    }
}

TEST_F(PasswordDialogsTest, ValidationLetsOnlyTheRightPasswordThrough)
{
    char stored[16];
    CDestructiveCrypt().Encrypt(stored, "stage");
    CEncryptedPasswordValidationDlg dialog(res::IDS_EXIT_LOCK_MODE, res::IDS_PASSWORD_REQUIRED_EXIT_LOCK, nullptr);
    ui.modalRuns.push_back([&](QDialog&) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Exit Lock Mode");
        type(dialog, res::IDC_PASSWORD, "Stage");
        dialog.accept();
        EXPECT_NE(dialog.result(), ui::IDOK);
        // The wrong entry is kept and selected, unlike in the setup dialog, so that typing
        // replaces it.
        EXPECT_EQ(dialog.controls().itemAs<QLineEdit>(res::IDC_PASSWORD)->selectedText(), "Stage");
        type(dialog, res::IDC_PASSWORD, "stage");
        dialog.accept();
        return dialog.result();
    });
    // The dialog is given the scrambled form and checks the typed text against that.
    EXPECT_EQ(dialog.doModal(stored), ui::IDOK);
    // The one box comes from the first try; the accepted second try adds none.
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text,
              "The password is incorrect. Letters in the password must be typed in using the correct case.");
}

} // namespace
