#pragma once
// What the dialogs' tests stand on: a document over a configuration tree whose bridge search,
// connects, uploads and password changes answer as the test scripts them, a scripted
// application shell, and scripted message boxes and modal runs.
//
// A modal run is scripted as a function that gets the dialog: it shows it (which starts the
// bridge query), waits for the list, clicks, and returns when the dialog has ended.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/TarnixDoc.h"
#include "tests/app/support/ScriptedNetwork.h"
#include "tests/document/support/ScriptedShell.h"
#include "tests/ui/support/ScriptedUiServices.h"
#include <QDialog>
#include <QTest>
#include "app/CBridgeSelectionDlg.h"
#include "ui/toolkit/CCustomListCtrl.h"

class QDialog;
class QWidget;

namespace apptest {

// Scripts the next modal run of the services: shows the dialog (which starts the bridge
// query), waits until the first query is done (the list filled, or a message shown), runs
// the steps, and answers the dialog's result once they have run (-1 while it is still
// open; the steps run synchronously, blocking calls included).
void scriptBridgeDialog(uitest::ScriptedUiServices& ui, std::function<void(QDialog&)> steps);
bool waitFor(const std::function<bool()>& condition, int limitMs = 5000);

class DialogTest : public ::testing::Test {
protected:
    DialogTest();
    ~DialogTest() override;

    // Adds a configured bridge of the subnet number.
    tagPROP_ADDR_BF addBridge(int subnet);

    // scriptBridgeDialog with this test's services.
    void scriptBridgeDialog(std::function<void(QDialog&)> steps) { apptest::scriptBridgeDialog(ui, std::move(steps)); }
    // The texts of the message boxes shown so far.
    std::vector<std::string> messageTexts() const;

    ScriptedNetwork network;
    doctest::ScriptedShell shell;
    CTarnixDoc doc{network};
    uitest::ScriptedUiServices ui;

private:
    ui::ScopedUiServices m_scope{ui};
};

inline DialogTest::DialogTest() { doc.setShell(&shell); }

inline DialogTest::~DialogTest() { doc.setShell(nullptr); }

inline tagPROP_ADDR_BF DialogTest::addBridge(int subnet)
{
    tagPROP_ADDR_BF bridge;
    EXPECT_TRUE(doc.getFacade().addBridge(bridge, doctest::TreeNetwork::BRIDGE_TYPE, subnet));
    return bridge;
}

inline void scriptBridgeDialog(uitest::ScriptedUiServices& ui, std::function<void(QDialog&)> steps)
{
    ui.modalRuns.push_back([&ui, steps = std::move(steps)](QDialog& dialog) {
        const std::size_t messagesBefore = ui.messageBoxes.size();
        dialog.setResult(-1);
        dialog.show();
        auto* bridges = dynamic_cast<CBridgeSelectionDlg*>(&dialog);
        // The query is done once the list is filled or a message was shown, with the buttons
        // enabled again.
        waitFor([&] {
            return dialog.isEnabled() && (bridges == nullptr || bridges->bridgeList()->getItemCount() > 0 ||
                                          ui.messageBoxes.size() > messagesBefore);
        });
        steps(dialog);
        const int result = dialog.result();
        dialog.hide();
        return result;
    });
}

inline std::vector<std::string> DialogTest::messageTexts() const
{
    std::vector<std::string> texts;
    for (const auto& call : ui.messageBoxes)
        texts.push_back(call.text);
    return texts;
}

inline bool waitFor(const std::function<bool()>& condition, int limitMs)
{
    return QTest::qWaitFor(condition, limitMs);
}

} // namespace apptest
