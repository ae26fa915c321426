/*
 * Reconnects a configured bridge through the connect dialog, narrowed to one known bridge.
 * reconnectBridge must set m_bridge before doModal, since both the message text and the
 * preselection look up the configured data by it.
 */
#include "app/CReconnectBridgeDlg.h"

#include "VorUzu/model/CfgBridgeInfo.h"
#include "app/ResourceText.h"
#include "document/TarnixDoc.h"
#include "res/Strings.h"

CReconnectBridgeDlg::CReconnectBridgeDlg(CTarnixDoc* document, QWidget* parent)
    : CConnectBridgeDlg(res::IDD_RECONNECT_BRIDGE, document, parent)
{
}

int CReconnectBridgeDlg::reconnectBridge(const tagPROP_ADDR_BF& bridge)
{
    m_bridge = bridge;
    return doModal();
}

bool CReconnectBridgeDlg::onInitDialog()
{
    // Calls CBridgeSelectionDlg directly, so CConnectBridgeDlg's own initialisation does not run.
    CBridgeSelectionDlg::onInitDialog();
    CCfgBridgeInfo info;
    if (document() && document()->getFacade().getBridgeInfo(info, m_bridge)) {
        m_subnet = static_cast<uint32_t>(info.m_nSubnet);
        controls().setItemText(res::IDC_MESSAGE_TEXT,
                               QString::fromStdString(formatResourceText(res::stringOf<res::IDS_SUBNET_ON_IP>(),
                                                                         info.m_nSubnet, info.m_strIPAddress.c_str())));
    }
    return true;
}

bool CReconnectBridgeDlg::QueryBridges() { return CBridgeSelectionDlg::QueryBridges(); }

bool CReconnectBridgeDlg::preselectBridges()
{
    CCfgBridgeInfo info;
    if (!document() || !document()->getFacade().getBridgeInfo(info, m_bridge))
        return false;
    for (std::size_t row = 0; row < bridges().size(); ++row) {
        const CPhysBridgeInfo& found = bridges()[row];
        // The IP address is not compared, so a bridge that returns under a new address still
        // matches. One with the right subnet number but another serial number does not.
        if (found.m_nSubnet == info.m_nSubnet && found.m_strSerialNo.isEqual(info.m_strSerialNo) &&
            found.m_bVersionCompatible) {
            tickAndShow(static_cast<int>(row));
            return true;
        }
    }
    return false;
}
