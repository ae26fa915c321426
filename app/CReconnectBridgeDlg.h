#pragma once
// Binds a configured bridge that lost its connection to the bridge found on the network again:
// the found bridge of the same subnet number and serial number is ticked.
#include "app/CConnectBridgeDlg.h"

class CReconnectBridgeDlg : public CConnectBridgeDlg {
public:
    CReconnectBridgeDlg(CTarnixDoc* document, QWidget* parent);

    // Runs the dialog for the lost bridge; IDOK when it was connected again, else IDCANCEL.
    int reconnectBridge(const tagPROP_ADDR_BF& bridge);

protected:
    bool onInitDialog() override;
    bool QueryBridges() override;
    bool preselectBridges() override;
};
