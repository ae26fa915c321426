// Dialogs on templates: the set-up runs before the modal run, OK and Cancel (buttons, Enter,
// Escape, close box) go through overridable steps, and other buttons are the dialog's commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QPushButton>

#include "res/ResourceIds.h"
#include "tests/ui/support/ScriptedUiServices.h"
#include "ui/platform/CDialog.h"

using namespace ui;

namespace {

class BridgeDialog : public CDialog {
public:
    explicit BridgeDialog(std::vector<std::string>& log) : CDialog(res::IDD_UPLOAD_CONFIGURATION), m_log(log)
    {
        onCommand(res::IDC_REFRESH, [this] { m_log.push_back("refresh"); });
    }
    bool refuseOk = false;

protected:
    bool onInitDialog() override
    {
        m_log.push_back("init");
        return true;
    }
    void onOK() override
    {
        m_log.push_back("ok");
        if (!refuseOk)
            CDialog::onOK();
    }
    void onCancel() override
    {
        m_log.push_back("cancel");
        CDialog::onCancel();
    }

private:
    std::vector<std::string>& m_log;
};

// A scripted run that clicks the buttons of the ids in turn and ends with the dialog's result.
std::function<int(QDialog&)> clicking(std::vector<unsigned> ids)
{
    return [ids](QDialog& dialog) {
        auto& ownDialog = dynamic_cast<CDialog&>(dialog);
        for (unsigned id : ids)
            static_cast<QPushButton*>(ownDialog.getDlgItem(id))->click();
        return dialog.result();
    };
}

} // namespace

TEST(CDialogTest, ButtonsEndTheRunThroughTheirStepsOrRunTheirCommands)
{
    uitest::ScriptedUiServices services;
    ScopedUiServices scope(services);
    struct Case {
        std::vector<unsigned> clicks;
        bool refuseOk;
        int result;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {{res::IDC_REFRESH, res::IDOK}, false, IDOK, {"init", "refresh", "ok"}},
        {{res::IDCANCEL}, false, IDCANCEL, {"init", "cancel"}},
        {{res::IDOK}, true, 0, {"init", "ok"}},  // an OK step that refuses keeps the dialog open
        {{res::IDC_SELECT_ALL}, false, 0, {"init"}},  // a button without a handler does nothing
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        BridgeDialog dialog(log);
        dialog.refuseOk = c.refuseOk;
        services.modalRuns.push_back(clicking(c.clicks));
        EXPECT_EQ(dialog.doModal(), c.result);
        EXPECT_EQ(log, c.log);
    }
    EXPECT_EQ(services.modalTitles.back(), "Upload Configuration from Quillnet Network to PC");
}

TEST(CDialogTest, EscapeAndTheCloseBoxCancelThroughTheOverridableStep)
{
    std::vector<std::string> log;
    BridgeDialog dialog(log);
    dialog.create();
    EXPECT_TRUE(dialog.isVisible());
    dialog.reject();  // what Escape and the close box do
    EXPECT_EQ(log, (std::vector<std::string>{"init", "cancel"}));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDCANCEL);
}
