#pragma once
// Edits the network driver's Ethernet settings: which of the four socket pairs are enabled,
// which use the local host, and the queries per socket pair. The driver reads them when the
// program starts, so a change takes effect at the next start. The embedded settings store
// writes all values back when the dialog is destroyed (unchanged after Cancel).
#include "VorUzu/EthCfg.h"
#include "ui/platform/CDialog.h"

class CEthSlotSettingsDlg : public ui::CDialog {
public:
    static constexpr int MIN_QUERIES = 0;
    static constexpr int MAX_QUERIES = 100;

    explicit CEthSlotSettingsDlg(QWidget* parent);

protected:
    bool onInitDialog() override;
    void onOK() override;

private:
    int m_enabled[CEthCfg::SLOT_COUNT] = {};
    int m_localHost[CEthCfg::SLOT_COUNT] = {};
    CEthCfg m_ethCfg;
    int m_nQueries = 0;
};
