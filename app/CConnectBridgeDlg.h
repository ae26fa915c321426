#pragma once
// Binds one configured bridge to a bridge found on the network and connects it. Found bridges
// whose subnet number another configured bridge uses are not offered; the first compatible
// bridge of the configured subnet number is ticked, and at most one row is ever ticked.
#include "VorUzu/model/PropAddr.h"
#include "app/CBridgeSelectionDlg.h"

class CConnectBridgeDlg : public CBridgeSelectionDlg {
public:
    CConnectBridgeDlg(CTarnixDoc* document, QWidget* parent);

    // Runs the dialog for the configured bridge; IDOK when it was connected, else IDCANCEL.
    int connectBridge(const tagPROP_ADDR_BF& bridge, uint32_t subnet);

    bool SelectBridgeRow(int row) override;

protected:
    CConnectBridgeDlg(unsigned templateId, CTarnixDoc* document, QWidget* parent);

    bool onInitDialog() override;
    bool QueryBridges() override;
    bool preselectBridges() override;
    void onOK() override;

    tagPROP_ADDR_BF m_bridge;
    uint32_t m_subnet = 0;
};
