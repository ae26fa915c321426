// The settings sheet: pages store their settings only when shown and confirmed, passwords are
// stored at once and survive a cancelled sheet, and the lock and secure connection passwords
// follow their check boxes with the questions the pages ask.
#include <deque>

#include <QAbstractButton>
#include <QLineEdit>

#include "app/CPropertyPage.h"
#include "app/CSettings.h"
#include "app/ISettingsPasswords.h"
#include "res/ResourceIds.h"
#include "tests/app/support/DialogTestBed.h"

namespace apptest {
namespace {

// Password dialogs with answers from a queue (an empty queue cancels); every question is
// recorded by its caption. Scrambling reverses the text.
class ScriptedPasswords : public ISettingsPasswords {
public:
    struct Question {
        int captionId;
        std::string expected;  // the old or expected password handed in
    };
    std::deque<std::optional<std::string>> answers;  // a password, or nothing for Cancel
    std::vector<Question> questions;

    bool getNewPassword(QWidget*, int captionId, int, int, int, CSTLString& newPassword) override
    {
        return answer(captionId, "", newPassword);
    }
    bool changePassword(QWidget*, int captionId, int, int, int, const CSTLString& old, CSTLString& newPassword) override
    {
        return answer(captionId, old.c_str(), newPassword);
    }
    bool changeScrambledPassword(QWidget*, int captionId, int, int, int, const CSTLString& old,
                                 CSTLString& newPassword) override
    {
        return answer(captionId, old.c_str(), newPassword);
    }
    bool validatePassword(QWidget*, int captionId, int, const CSTLString& expected) override
    {
        CSTLString ignored;
        return answer(captionId, expected.c_str(), ignored);
    }
    bool validateScrambledPassword(QWidget*, int captionId, int, const CSTLString& scrambled) override
    {
        CSTLString ignored;
        return answer(captionId, scrambled.c_str(), ignored);
    }
    CSTLString scramble(const CSTLString& clearText) override
    {
        std::string text = clearText.c_str();
        return CSTLString(std::string(text.rbegin(), text.rend()).c_str());
    }

private:
    bool answer(int captionId, const std::string& expected, CSTLString& password)
    {
        questions.push_back({captionId, expected});
        if (answers.empty() || !answers.front()) {
            if (!answers.empty())
                answers.pop_front();
            return false;
        }
        password = answers.front()->c_str();
        answers.pop_front();
        return true;
    }
};

class SettingsSheetTest : public DialogTest {
protected:
    enum Page { GENERAL, LOCKS, SECURITY, SYNCHRONIZATION };

    // Runs the sheet through the steps, then confirms or cancels it; doModal's result. The
    // dialogs the steps open are scripted by thenScript, after the sheet's own run.
    bool runSheet(const std::function<void(CSettingsSheet&)>& steps, bool confirm,
                  const std::function<void()>& thenScript = {})
    {
        ui.modalRuns.push_back([&](QDialog& dialog) {
            auto& sheet = dynamic_cast<CSettingsSheet&>(dialog);
            steps(sheet);
            if (confirm)
                sheet.accept();
            else
                sheet.reject();
            return sheet.result();
        });
        if (thenScript)
            thenScript();
        return CSettings(&doc, passwords, nullptr).doModal();
    }
    static QAbstractButton* button(CSettingsSheet& sheet, Page page, unsigned id)
    {
        return qobject_cast<QAbstractButton*>(sheet.page(page)->getDlgItem(id));
    }
    std::vector<int> captionsAsked() const
    {
        std::vector<int> captions;
        for (const auto& question : passwords.questions)
            captions.push_back(question.captionId);
        return captions;
    }

    ScriptedPasswords passwords;
};

TEST_F(SettingsSheetTest, OnlyPagesThatWereShownStoreTheirSettingsAndOnlyOnOk)
{
    doc.setSortGroups(false);
    doc.setSyncDirection(1);
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        shell.broadcasts.clear();
        EXPECT_EQ(runSheet([](CSettingsSheet& sheet) {
                      EXPECT_EQ(sheet.windowTitle(), " Settings");
                      ASSERT_EQ(sheet.pageCount(), 4);
                      EXPECT_EQ(sheet.page(SYNCHRONIZATION)->title(), "Synchronization");
                      EXPECT_FALSE(sheet.page(SYNCHRONIZATION)->wasShown());
                      button(sheet, GENERAL, res::IDC_SORT_GROUPS)->click();
                      // A page never shown stores nothing, whatever its controls hold.
                      button(sheet, SYNCHRONIZATION, res::IDC_SYNC_UPLOAD)->setChecked(true);
                  },
                           confirm),
                  confirm);
        EXPECT_EQ(doc.getSortGroups(), confirm);
        EXPECT_EQ(doc.getSyncDirection(), 1);
        EXPECT_EQ(shell.broadcasts.size(), confirm ? 1u : 0u);
    }
    // Shown, the page starts from the document and stores its controls.
    runSheet([](CSettingsSheet& sheet) {
        sheet.setActivePage(SYNCHRONIZATION);
        EXPECT_TRUE(button(sheet, SYNCHRONIZATION, res::IDC_SYNC_DOWNLOAD)->isChecked());
        button(sheet, SYNCHRONIZATION, res::IDC_SYNC_UPLOAD)->setChecked(true);
        button(sheet, SYNCHRONIZATION, res::IDC_CONFIRM_SYNC_DIRECTION)->setChecked(false);
    },
             true);
    EXPECT_EQ(doc.getSyncDirection(), 0);
    EXPECT_FALSE(doc.getConfirmSyncDirection());
}

TEST_F(SettingsSheetTest, LockPasswordIsStoredAtOnceAndSurvivesACancelledSheet)
{
    passwords.answers = {std::string("letmein")};
    runSheet([](CSettingsSheet& sheet) {
        sheet.setActivePage(LOCKS);
        button(sheet, LOCKS, res::IDC_PASSWORD_PROTECTION)->click();
        EXPECT_TRUE(button(sheet, LOCKS, res::IDC_PASSWORD_PROTECTION)->isChecked());
    },
             false);
    EXPECT_STREQ(doc.getLockPassword().c_str(), "niemtel");  // scrambled
    EXPECT_FALSE(doc.getPasswordProtection());               // the check box itself was cancelled
    EXPECT_EQ(captionsAsked(), std::vector<int>{res::IDS_SET_LOCK_MODE_PASSWORD});

    // With a password stored, ticking asks nothing; unticking asks for it, and a refusal ticks
    // the box again.
    passwords.questions.clear();
    passwords.answers = {std::nullopt, std::string("")};
    runSheet([](CSettingsSheet& sheet) {
        sheet.setActivePage(LOCKS);
        QAbstractButton* protection = button(sheet, LOCKS, res::IDC_PASSWORD_PROTECTION);
        protection->click();  // on
        protection->click();  // off: refused
        EXPECT_TRUE(protection->isChecked());
        protection->click();  // off: confirmed
        EXPECT_FALSE(protection->isChecked());
    },
             true);
    EXPECT_EQ(captionsAsked(), (std::vector<int>{res::IDS_DISABLE_LOCK_MODE_PASSWORD, res::IDS_DISABLE_LOCK_MODE_PASSWORD}));
    EXPECT_EQ(passwords.questions[0].expected, "niemtel");
    EXPECT_STREQ(doc.getLockPassword().c_str(), "");
    EXPECT_FALSE(doc.getPasswordProtection());
}

TEST_F(SettingsSheetTest, LockTypeAndItsConfirmation)
{
    doc.setLockType(1);
    doc.setConfirmLockType(true);
    runSheet([](CSettingsSheet& sheet) {
        sheet.setActivePage(LOCKS);
        EXPECT_TRUE(button(sheet, LOCKS, res::IDC_LOCK_TYPE_OPERATIONS)->isChecked());
        button(sheet, LOCKS, res::IDC_LOCK_TYPE_CONFIGURATION)->click();
        button(sheet, LOCKS, res::IDC_CONFIRM_LOCK_TYPE)->click();
    },
             true);
    EXPECT_EQ(doc.getLockType(), 0);
    EXPECT_FALSE(doc.getConfirmLockType());
}

TEST_F(SettingsSheetTest, SecureConnectionNeedsOfflineAndAPassword)
{
    ASSERT_TRUE(doc.changeMode(CAppState::CMode(CAppState::CMode::ONLINE), false));
    // Online: the question first; Cancel leaves the box off and the program online.
    ui.messageBoxAnswers = {ui::IDCANCEL};
    runSheet([](CSettingsSheet& sheet) {
        sheet.setActivePage(SECURITY);
        EXPECT_FALSE(button(sheet, SECURITY, res::IDC_CHANGE_PROGRAM_PASSWORD)->isEnabled());
        EXPECT_FALSE(button(sheet, SECURITY, res::IDC_CHANGE_BRIDGE_PASSWORD)->isEnabled());
        button(sheet, SECURITY, res::IDC_SECURE_CONNECTION)->click();
        EXPECT_FALSE(button(sheet, SECURITY, res::IDC_SECURE_CONNECTION)->isChecked());
    },
             true);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text.rfind("Authentication password settings can only be modified", 0), 0u);
    EXPECT_EQ(doc.getMode().getValue(), CAppState::CMode::ONLINE);
    EXPECT_TRUE(passwords.questions.empty());

    // OK goes offline; the new password is stored at once, and the bridges are offered it.
    ui.messageBoxes.clear();
    ui.messageBoxAnswers = {ui::IDOK, ui::IDNO};
    passwords.answers = {std::string("stage")};
    runSheet([](CSettingsSheet& sheet) {
        sheet.setActivePage(SECURITY);
        button(sheet, SECURITY, res::IDC_SECURE_CONNECTION)->click();
        EXPECT_TRUE(button(sheet, SECURITY, res::IDC_CHANGE_PROGRAM_PASSWORD)->isEnabled());
    },
             false);
    EXPECT_EQ(doc.getMode().getValue(), CAppState::CMode::OFFLINE);
    EXPECT_STREQ(doc.getConnectionPassword().c_str(), "stage");
    ASSERT_EQ(ui.messageBoxes.size(), 2u);
    EXPECT_EQ(ui.messageBoxes[1].text, "Would you like to set RBX-24E Password now?");
    EXPECT_TRUE(ui.modalTitles.size() == 2u);  // the two sheets, no bridge dialog

    // Turning it off asks for the password in clear text.
    passwords.questions.clear();
    passwords.answers = {std::string("")};
    runSheet([](CSettingsSheet& sheet) {
        sheet.setActivePage(SECURITY);
        EXPECT_TRUE(button(sheet, SECURITY, res::IDC_SECURE_CONNECTION)->isChecked());
        button(sheet, SECURITY, res::IDC_SECURE_CONNECTION)->click();
    },
             true);
    ASSERT_EQ(passwords.questions.size(), 1u);
    EXPECT_EQ(passwords.questions[0].captionId, res::IDS_DISABLE_SECURE_CONNECTION);
    EXPECT_EQ(passwords.questions[0].expected, "stage");
    EXPECT_STREQ(doc.getConnectionPassword().c_str(), "");
}

TEST_F(SettingsSheetTest, ChangingTheProgramsPasswordOffersItToTheBridges)
{
    doc.setConnectionPassword("stage");
    network.bridgesOnNetwork = {ScriptedNetwork::found(1, "10.0.0.1")};
    passwords.answers = {std::string("encore")};
    ui.messageBoxAnswers = {ui::IDYES};
    std::string presetNewPassword;
    runSheet(
        [](CSettingsSheet& sheet) {
            sheet.setActivePage(SECURITY);
            button(sheet, SECURITY, res::IDC_CHANGE_PROGRAM_PASSWORD)->click();
        },
        false,
        [&] {
            scriptBridgeDialog([&](QDialog& dialog) {
                auto& bridges = dynamic_cast<ui::CDialog&>(dialog);
                presetNewPassword = bridges.controls().itemText(res::IDC_NEW_BRIDGE_PASSWORD).toStdString();
                bridges.reject();
            });
        });
    ASSERT_EQ(passwords.questions.size(), 1u);
    EXPECT_EQ(passwords.questions[0].captionId, res::IDS_CHANGE_VOLMARA_PASSWORD);
    EXPECT_EQ(passwords.questions[0].expected, "stage");
    EXPECT_STREQ(doc.getConnectionPassword().c_str(), "encore");
    EXPECT_EQ(presetNewPassword, "encore");
}

} // namespace
} // namespace apptest
