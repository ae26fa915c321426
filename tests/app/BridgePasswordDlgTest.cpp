// The bridge password dialogs: the checks of the entries before any bridge is contacted, what
// Set sends to each ticked bridge, and the per-subnet report.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include "app/CChangePwInBridgeDlg.h"
#include "res/ResourceIds.h"
#include "tests/app/support/DialogTestBed.h"

namespace apptest {
namespace {

// Drives the bridge password dialogs against a scripted network of two bridges and checks what is
// sent and what the operator is told. runSet registers its script before doModal, so the typing
// and the click happen inside the modal run, and it hands back the outcome together with the three
// entries as the dialog left them. The tests then compare network.passwordChanges with the
// messages shown. A bridge's refusal has to be placed in network.passwordResults before the dialog
// runs. The result texts and the change dialog are tested without runSet.
class BridgePasswordDlgTest : public DialogTest {
protected:
    BridgePasswordDlgTest()
    {
        // Subnet 2 is found before subnet 1, so the ascending order expected of passwordChanges
        // cannot simply be the order in which the bridges were found.
        network.bridgesOnNetwork = {ScriptedNetwork::found(2, "10.0.0.2"), ScriptedNetwork::found(1, "10.0.0.1")};
    }
    // Runs the dialog with the program's password "stage", types the entries given (null: as
    // they are) and presses Set; the dialog's result (-1: still open).
    int runSet(const char* oldPassword, const char* newPassword, const char* confirmation, int presses = 1)
    {
        CSetPwInBridgeDlg dialog(&doc, "stage", nullptr);
        int open = 0;
        // The script captures locals by reference. That holds because it runs during doModal
        // below, while dialog and open are still alive.
        scriptBridgeDialog([&](QDialog&) {
            const auto type = [&](unsigned id, const char* text) {
                // Null and "" differ: null keeps what the dialog put in the field, "" empties it.
                if (text)
                    dialog.controls().itemAs<QLineEdit>(id)->setText(text);
            };
            // The entries are typed again before each press, because a refused press can empty
            // some of the fields.
            for (int i = 0; i < presses; ++i) {
                type(res::IDC_OLD_BRIDGE_PASSWORD, oldPassword);
                type(res::IDC_NEW_BRIDGE_PASSWORD, newPassword);
                type(res::IDC_CONFIRM_BRIDGE_PASSWORD, confirmation);
                QTest::mouseClick(qobject_cast<QAbstractButton*>(dialog.getDlgItem(ui::IDOK)), Qt::LeftButton);
            }
            // Read after the last press and inside the run, so that fields emptied by a refusal
            // show up as "".
            entries = {dialog.controls().itemText(res::IDC_OLD_BRIDGE_PASSWORD).toStdString(),
                       dialog.controls().itemText(res::IDC_NEW_BRIDGE_PASSWORD).toStdString(),
                       dialog.controls().itemText(res::IDC_CONFIRM_BRIDGE_PASSWORD).toStdString()};
            // Visibility right after the press tells whether Set was accepted. The result of
            // doModal alone would not, since the run also ends when the script does.
            open = dialog.isVisible();
        });
        const int result = dialog.doModal();
        return open ? -1 : result;
    }
    std::vector<std::string> entries;  // old, new, confirmation after the last press
};

TEST_F(BridgePasswordDlgTest, SetSendsTheProgramsPasswordToEveryTickedBridge)
{
    // With nothing typed, the expected password "stage" and the empty old password are the
    // dialog's own initial entries.
    EXPECT_EQ(runSet(nullptr, nullptr, nullptr), ui::IDOK);
    ASSERT_EQ(network.passwordChanges.size(), 2u);
    EXPECT_EQ(network.passwordChanges[0].subnet, 1);  // ascending subnet order
    EXPECT_EQ(network.passwordChanges[1].subnet, 2);
    for (const auto& change : network.passwordChanges) {
        EXPECT_EQ(change.password, "stage");
        EXPECT_EQ(change.oldPassword, "");
    }
    // When each bridge accepts, one summary replaces the line per subnet.
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Password successfully set in all selected subnets."});
    EXPECT_EQ(ui.messageBoxes[0].flags, ui::MB_ICONINFORMATION);
}

TEST_F(BridgePasswordDlgTest, EntriesAreCheckedBeforeAnyBridgeIsContacted)
{
    struct Case {
        const char* name;
        const char* oldPassword;
        const char* newPassword;
        const char* confirmation;
        std::string message;
        // In the order of the entries field: old, new, confirmation.
        std::vector<std::string> entriesAfter;
    };
    // The values sit just past the limits: "abc" has 3 characters against a minimum of 4,
    // "abcdefghijk" has 11 against a maximum of 10, and "abcdE" differs from "abcde" in case
    // alone. A refusal empties the fields at fault and keeps the rest: "old" survives a new
    // password that is too short, and "abcde" survives an old password that is too long.
    const std::vector<Case> cases = {
        {"confirmation differs", "", "abcde", "abcdE",
         "The passwords you typed do not match. Type the new password in both text boxes.", {"", "", ""}},
        {"too short", "old", "abc", "abc", "The new password must be 4 to 10 characters long.", {"old", "", ""}},
        {"too long", "", "abcdefghijk", "abcdefghijk", "The new password must be 4 to 10 characters long.", {"", "", ""}},
        {"old password of 11 characters", "abcdefghijk", "abcde", "abcde",
         "The old password is incorrect. Letters in the password must be typed in using the correct case.",
         {"", "abcde", "abcde"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messageBoxes.clear();
        EXPECT_EQ(runSet(c.oldPassword, c.newPassword, c.confirmation), -1);
        EXPECT_EQ(messageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(ui.messageBoxes[0].flags, ui::MB_ICONEXCLAMATION);
        EXPECT_EQ(entries, c.entriesAfter);
        // This list is not cleared between cases, so a request sent by an earlier case would fail
        // here too.
        EXPECT_TRUE(network.passwordChanges.empty());
    }
}

TEST_F(BridgePasswordDlgTest, FailuresAreReportedPerSubnetAndTheDialogStaysOpen)
{
    // Subnet 2 answers with code 9, whose text ends the second line of the report. Subnet 1 has no
    // entry and succeeds.
    network.passwordResults = {{2, 9}};
    EXPECT_EQ(runSet("guess", "newpw", "newpw"), -1);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{
                                  "Password successfully set in subnet # 1 (10.0.0.1). \n"
                                  "Error setting password in subnet # 2 (10.0.0.2): Incorrect authentication password.\n"});
    EXPECT_EQ(ui.messageBoxes[0].flags, ui::MB_ICONEXCLAMATION);
    // A refused request is recorded like an accepted one, hence two.
    EXPECT_EQ(network.passwordChanges.size(), 2u);
}

TEST_F(BridgePasswordDlgTest, EveryResultCodeHasItsText)
{
    // Code 0 has no text of its own and shares "Undefined error." with code 11.
    const std::vector<std::pair<int, std::string>> codes = {
        {6, "Lost connection to bridge."},        {7, "Already connected."},
        {8, "Secure connection disabled."},       {9, "Incorrect authentication password."},
        {10, "Could not allocate port."},         {11, "Undefined error."},
        {12, "Volmara and RBX-24E versions are not compatible."},
        {17, "Subnet is online."},                {0, "Undefined error."},
    };
    for (const auto& [code, text] : codes)
        EXPECT_EQ(CSetPwInBridgeDlg::resultText(code), text) << code;
}

TEST_F(BridgePasswordDlgTest, ChangeDialogHasItsCaptionAndGivesTheNewPassword)
{
    CChangePwInBridgeDlg dialog(&doc, "stage", nullptr);
    scriptBridgeDialog([&](QDialog&) {
        EXPECT_EQ(dialog.windowTitle(), "Change RBX-24E Password");
        EXPECT_EQ(dialog.controls().itemText(ui::IDOK), "Set");
        dialog.controls().itemAs<QLineEdit>(res::IDC_OLD_BRIDGE_PASSWORD)->setText("stage");
        dialog.controls().itemAs<QLineEdit>(res::IDC_NEW_BRIDGE_PASSWORD)->setText("encore");
        dialog.controls().itemAs<QLineEdit>(res::IDC_CONFIRM_BRIDGE_PASSWORD)->setText("encore");
        // Accepting the dialog directly, without a click on Set, still sends the changes, as the
        // two recorded requests below show.
        dialog.accept();
    });
    EXPECT_EQ(dialog.doModal(), ui::IDOK);
    CSTLString newPassword;
    // Asked for after the run has ended: the typed "encore" is given back, not the "stage" passed
    // to the constructor.
    dialog.getNewPassword(newPassword);
    EXPECT_STREQ(newPassword.c_str(), "encore");
    ASSERT_EQ(network.passwordChanges.size(), 2u);
    EXPECT_EQ(network.passwordChanges[0].oldPassword, "stage");
}

} // namespace
} // namespace apptest
