/*
 * Moves the Ethernet socket settings between m_ethCfg and the dialog's controls. onInitDialog()
 * fills the member copies and the controls from the settings; onOK() reads the controls back,
 * insists on at least one enabled socket and only then changes m_ethCfg. The id tables tie a
 * slot's index to its check boxes, so their order must follow the slot numbers.
 */
#include "app/CEthSlotSettingsDlg.h"

#include <QCheckBox>
#include <QSpinBox>

#include "res/ResourceIds.h"
#include "ui/platform/UiServices.h"

namespace {

constexpr unsigned kEnabledBoxes[CEthCfg::SLOT_COUNT] = {res::IDC_ENABLED_1, res::IDC_ENABLED_2, res::IDC_ENABLED_3,
                                                         res::IDC_ENABLED_4};
constexpr unsigned kLocalHostBoxes[CEthCfg::SLOT_COUNT] = {res::IDC_LOCAL_HOST_1, res::IDC_LOCAL_HOST_2,
                                                           res::IDC_LOCAL_HOST_3, res::IDC_LOCAL_HOST_4};

} // namespace

CEthSlotSettingsDlg::CEthSlotSettingsDlg(QWidget* parent) : ui::CDialog(res::IDD_ETHERNET_SLOT_SETTINGS, parent) {}

bool CEthSlotSettingsDlg::onInitDialog()
{
    for (int slot = 0; slot < CEthCfg::SLOT_COUNT; ++slot) {
        // The arrays count slots from 0, the settings from 1: index 0 holds slot 1 and index 3
        // slot 4.
        m_enabled[slot] = m_ethCfg.isEnabled(slot + 1) ? 1 : 0;
        m_localHost[slot] = m_ethCfg.usesLocalHost(slot + 1) ? 1 : 0;
        if (auto* box = controls().itemAs<QCheckBox>(kEnabledBoxes[slot])) box->setChecked(m_enabled[slot] != 0);
        if (auto* box = controls().itemAs<QCheckBox>(kLocalHostBoxes[slot])) box->setChecked(m_localHost[slot] != 0);
    }
    m_nQueries = m_ethCfg.getNQueries();
    // The up-down control and its number field become one spin box over both places; it keeps
    // the number in range, so a typed count outside 0 to 100 cannot be taken.
    if (auto* spin = controls().itemAs<QSpinBox>(res::IDC_QUERY_SPIN)) {
        if (QWidget* buddy = getDlgItem(res::IDC_QUERY_COUNT)) {
            spin->setGeometry(buddy->geometry().united(spin->geometry()));
            buddy->hide();
        }
        // The range must come before the value: a spin box starts with 0 to 99, so a stored 100
        // would be cut to 99.
        spin->setRange(MIN_QUERIES, MAX_QUERIES);
        spin->setValue(m_nQueries);
    }
    return true;
}

void CEthSlotSettingsDlg::onOK()
{
    bool anyEnabled = false;
    for (int slot = 0; slot < CEthCfg::SLOT_COUNT; ++slot) {
        auto* enabled = controls().itemAs<QCheckBox>(kEnabledBoxes[slot]);
        auto* localHost = controls().itemAs<QCheckBox>(kLocalHostBoxes[slot]);
        // A missing check box counts as not ticked, whereas a missing spin box leaves the loaded
        // query count as it was.
        m_enabled[slot] = enabled && enabled->isChecked() ? 1 : 0;
        m_localHost[slot] = localHost && localHost->isChecked() ? 1 : 0;
        anyEnabled = anyEnabled || m_enabled[slot] != 0;
    }
    if (auto* spin = controls().itemAs<QSpinBox>(res::IDC_QUERY_SPIN)) m_nQueries = spin->value();
    // With nothing enabled, the first slot is ticked for the user and the dialog stays open with
    // m_ethCfg untouched. A second OK then passes unless the tick is removed again.
    if (!anyEnabled) {
        m_enabled[0] = 1;
        if (auto* box = controls().itemAs<QCheckBox>(kEnabledBoxes[0])) box->setChecked(true);
        ui::uiServices().messageBox("At least one of the sockets must be enabled ! ", ui::MB_ICONSTOP, this);
        return;
    }
    for (int slot = 0; slot < CEthCfg::SLOT_COUNT; ++slot) {
        m_ethCfg.setEnabled(slot + 1, m_enabled[slot] != 0);
        m_ethCfg.setLocalHost(slot + 1, m_localHost[slot] != 0);
    }
    m_ethCfg.setNQueries(m_nQueries);
    ui::uiServices().messageBox("These settings will not take effect until application is restarted ! ",
                                ui::MB_ICONINFORMATION, this);
    ui::CDialog::onOK();
}
