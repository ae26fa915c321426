#pragma once
// Takes the ticked bridges found on the network, with their devices, into the configuration:
// OK when at least one of them was added and connected.
#include "app/CBridgeSelectionDlg.h"

class CUploadConfigDlg : public CBridgeSelectionDlg {
public:
    CUploadConfigDlg(CTarnixDoc* document, QWidget* parent);

protected:
    void onOK() override;
};
