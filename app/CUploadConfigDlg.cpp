/*
 * Adds the ticked bridges through the document's facade while a wait dialog is up, then reports
 * the failures together. The calls run off the user-interface thread, and the messages are built
 * once they are over. Nothing happens while operations are locked or without a document, and the
 * dialog stays open.
 */
#include "app/CUploadConfigDlg.h"

#include "app/BlockingCall.h"
#include "app/CMessageDlg.h"
#include "document/TarnixDoc.h"
#include "res/Strings.h"
#include "ui/platform/CVLMXUIToolbox.h"

namespace {
constexpr int kUploadBridgeConnected = 18;
}

CUploadConfigDlg::CUploadConfigDlg(CTarnixDoc* document, QWidget* parent)
    : CBridgeSelectionDlg(res::IDD_UPLOAD_CONFIGURATION, document, parent)
{
}

void CUploadConfigDlg::onOK()
{
    if (!operationsUnlocked() || !document())
        return;
    std::vector<CPhysBridgeInfo> ticked;  // in ascending subnet order: the selection's order
    for (const auto& [subnet, row] : selection())
        ticked.push_back(bridges()[static_cast<std::size_t>(row)]);
    const CSTLString password = document()->getConnectionPassword();
    CVorUzuFacade& facade = document()->getFacade();

    CMessageDlg wait(this);
    // Filled in the order of ticked, so results[i] belongs to ticked[i].
    std::vector<int> results;
    callOffUiThread(this, &wait, std::string(res::stringOf<res::IDS_CONNECTING_PLEASE_WAIT>()), [&] {
        for (const CPhysBridgeInfo& found : ticked) {
            tagPROP_ADDR_BF added;
            results.push_back(facade.addPhysBridge(added, found, password));
        }
    });

    int successes = 0;
    CSTLString failures;
    for (std::size_t i = 0; i < ticked.size(); ++i) {
        if (results[i] == kUploadBridgeConnected)
            ++successes;
        else
            CVLMXUIToolbox::formatConnectError(failures, subnetOf(ticked[i]), ticked[i].m_strIPAddress.c_str(), results[i]);
    }
    if (!failures.empty())
        ui::uiServices().messageBox(failures.c_str(), ui::MB_ICONEXCLAMATION, this);
    // With two ticked and one failing, the failure is shown and the dialog still ends with OK.
    // With nothing ticked it ends as cancelled, without a message.
    endDialog(successes > 0 ? ui::IDOK : ui::IDCANCEL);
}
