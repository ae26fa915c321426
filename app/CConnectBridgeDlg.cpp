/*
 * Narrows the base's query to bridges this subnet may take, keeps the selection at one row and, on
 * OK, connects the ticked bridge off the user-interface thread. connectBridge stores the
 * configured bridge and its number before the dialog runs, because the message text, the filter,
 * the preselection and the connection read them. Both outcomes of a connection attempt close the
 * dialog; the return code tells them apart.
 */
#include "app/CConnectBridgeDlg.h"

#include <algorithm>

#include "VorUzu/model/CfgBridgeInfo.h"
#include "app/BlockingCall.h"
#include "app/CMessageDlg.h"
#include "app/ResourceText.h"
#include "core/STLVector.h"
#include "document/TarnixDoc.h"
#include "res/Strings.h"
#include "ui/platform/CVLMXUIToolbox.h"

namespace {
// The one result of the facade's connectBridge taken as success; any other is reported as an
// error.
constexpr int kConnected = 18;
}

CConnectBridgeDlg::CConnectBridgeDlg(CTarnixDoc* document, QWidget* parent)
    : CConnectBridgeDlg(res::IDD_CONNECT_BRIDGE, document, parent)
{
}

CConnectBridgeDlg::CConnectBridgeDlg(unsigned templateId, CTarnixDoc* document, QWidget* parent)
    : CBridgeSelectionDlg(templateId, document, parent)
{
}

int CConnectBridgeDlg::connectBridge(const tagPROP_ADDR_BF& bridge, uint32_t subnet)
{
    m_bridge = bridge;
    m_subnet = subnet;
    return doModal();
}

bool CConnectBridgeDlg::onInitDialog()
{
    CBridgeSelectionDlg::onInitDialog();
    controls().setItemText(res::IDC_MESSAGE_TEXT,
                           QString::fromStdString(formatResourceText(res::stringOf<res::IDS_SUBNET_NUMBER_D_WAS>(),
                                                                     static_cast<int>(m_subnet))));
    return true;
}

bool CConnectBridgeDlg::QueryBridges()
{
    if (!CBridgeSelectionDlg::QueryBridges())
        return false;
    // A found bridge whose number another configured subnet has would take that subnet's
    // place: only the stored number and numbers no configured bridge uses are offered.
    CVorUzuFacade& facade = document()->getFacade();
    CSTLVector<tagPROP_ADDR_BF> configured;
    facade.getBridges(configured, PA_ROOT);
    std::vector<uint32_t> takenSubnets;
    for (int32_t i = 0; i < configured.size(); ++i) {
        CCfgBridgeInfo info;
        if (facade.getBridgeInfo(info, configured[i]))
            takenSubnets.push_back(static_cast<uint32_t>(info.m_nSubnet));
    }
    // Runs before the rows are filled, so row numbers match the shortened vector, and keeps the
    // sorted order. With m_subnet 5, subnets 5 and 7 configured and 5, 7 and 9 found, the operator
    // is offered 5 and 9.
    std::erase_if(bridges(), [&](const CPhysBridgeInfo& found) {
        const uint32_t subnet = subnetOf(found);
        return subnet != m_subnet && std::find(takenSubnets.begin(), takenSubnets.end(), subnet) != takenSubnets.end();
    });
    return true;
}

bool CConnectBridgeDlg::preselectBridges()
{
    // The selection is still empty here, cleared before the query. Without a match nothing is
    // ticked and OK stays disabled until the operator picks a row.
    for (std::size_t row = 0; row < bridges().size(); ++row) {
        const CPhysBridgeInfo& found = bridges()[row];
        if (subnetOf(found) == m_subnet && found.m_bVersionCompatible) {
            tickAndShow(static_cast<int>(row));
            return true;
        }
    }
    return false;
}

bool CConnectBridgeDlg::SelectBridgeRow(int row)
{
    // One bridge at a time: the tick moves to the clicked row, and the ticked row stays ticked.
    if (row >= 0 && static_cast<std::size_t>(row) < bridges().size())
        selectionMap().clear();
    return CBridgeSelectionDlg::SelectBridgeRow(row);
}

void CConnectBridgeDlg::onOK()
{
    if (!operationsUnlocked() || selection().size() != 1)
        return;
    // A copy, so the worker and the error text do not depend on the list while the wait window is
    // up.
    const CPhysBridgeInfo found = bridges()[static_cast<std::size_t>(selection().begin()->second)];
    const CSTLString password = document()->getConnectionPassword();
    CVorUzuFacade& facade = document()->getFacade();
    CMessageDlg wait(this);
    const int result = callOffUiThread(this, &wait, std::string(res::stringOf<res::IDS_CONNECTING_PLEASE_WAIT>()),
                                       [&] { return facade.connectBridge(m_bridge, found, password); });
    if (result == kConnected) {
        endDialog(ui::IDOK);
        return;
    }
    CSTLString message;
    CVLMXUIToolbox::formatConnectError(message, subnetOf(found), found.m_strIPAddress.c_str(), result);
    ui::uiServices().messageBox(message.c_str(), ui::MB_ICONEXCLAMATION, this);
    endDialog(ui::IDCANCEL);
}
