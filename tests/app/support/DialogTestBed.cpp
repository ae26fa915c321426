/*
 * Ties a document to a scripted shell and queues modal runs that take a dialog from being shown to
 * its result. A queued run keeps a reference to the scripted services, which must therefore
 * outlive it.
 */
#include "tests/app/support/DialogTestBed.h"

#include <QDialog>
#include <QTest>

#include "app/CBridgeSelectionDlg.h"
#include "tests/ui/support/ScriptedUiServices.h"
#include "ui/toolkit/CCustomListCtrl.h"

namespace apptest {

DialogTest::DialogTest() { doc.setShell(&shell); }

// This body runs before the members are destroyed, so the document drops its pointer while the
// shell still exists.
DialogTest::~DialogTest() { doc.setShell(nullptr); }

tagPROP_ADDR_BF DialogTest::addBridge(int subnet)
{
    tagPROP_ADDR_BF bridge;
    EXPECT_TRUE(doc.getFacade().addBridge(bridge, doctest::TreeNetwork::BRIDGE_TYPE, subnet));
    return bridge;
}

void scriptBridgeDialog(uitest::ScriptedUiServices& ui, std::function<void(QDialog&)> steps)
{
    ui.modalRuns.push_back([&ui, steps = std::move(steps)](QDialog& dialog) {
        // Counted before the dialog is shown, so boxes from earlier runs do not end the wait: with
        // two already there, a third is needed.
        const std::size_t messagesBefore = ui.messageBoxes.size();
        // QDialog::Rejected is 0, so -1 keeps an open dialog apart from a rejected one.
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

std::vector<std::string> DialogTest::messageTexts() const
{
    std::vector<std::string> texts;
    for (const auto& call : ui.messageBoxes)
        texts.push_back(call.text);
    return texts;
}

bool waitFor(const std::function<bool()>& condition, int limitMs)
{
    // qWaitFor keeps processing events while it waits, so queued results can reach the dialog.
    return QTest::qWaitFor(condition, limitMs);
}

} // namespace apptest
