/*
 * Runs the shared part of the dialogs that add a device: choosing a type and a subnet, showing the
 * position the device would take and blocking the action when there is no room. Set-up and each
 * change of mode refill the subnet list, pick an entry, then update position and room, in that
 * order, since each step reads what the one before left. The mode, the bridge list and the map
 * from subnet number to bridge index are shared by these steps. The action button runs the derived
 * class's doAdd, which can call prepareTargetSubnet to get its bridge.
 */
#include "app/CAddDeviceBase.h"

#include <QAbstractButton>
#include <QComboBox>

#include "VorUzu/model/BridgeTypeInfo.h"
#include "VorUzu/model/CfgBridgeInfo.h"
#include "app/DialogData.h"
#include "app/ResourceText.h"
#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"
#include "res/Strings.h"
#include "ui/platform/MessageQueue.h"

namespace {

constexpr int kOnline = 1;
constexpr int kHighestSubnet = 99;
constexpr auto kModes = {res::IDC_EXISTING_SUBNET, res::IDC_NEW_SUBNET};

} // namespace

CAddDeviceBase::CAddDeviceBase(CTarnixDoc* document, QWidget* parent)
    : ui::CDialog(res::IDD_ADD_DEVICE, parent), m_document(document)
{
    m_typeList = controls().itemAs<QComboBox>(res::IDC_DEVICE_TYPE);
    m_subnetList = controls().itemAs<QComboBox>(res::IDC_SUBNET_NUMBER);
    onCommand(res::IDC_ADD, [this] { OnAdd(); });
    onCommand(res::IDC_CLOSE, [this] { OnClose(); });
    onCommand(res::IDC_EXISTING_SUBNET, [this] { OnSubnetMode(); });
    onCommand(res::IDC_NEW_SUBNET, [this] { OnSubnetMode(); });
    if (m_subnetList)
        connect(m_subnetList, &QComboBox::activated, this, [this](int) { OnSelectSubnet(); });
}

// Bridge and device must both be set and the low 17 bits clear, so an address that also carries a
// property index is refused.
bool CAddDeviceBase::isDeviceAddress(const tagPROP_ADDR_BF& address)
{
    return address.bridge() != 0 && address.device() != 0 && (address.raw & 0x1FFFFu) == 0;
}

// Needs a document; the handlers and onInitDialog return early without one.
IDeviceAccess& CAddDeviceBase::access() { return m_document->getFacade(); }

bool CAddDeviceBase::onInitDialog()
{
    ui::CDialog::onInitDialog();
    modeToControls();
    if (!m_document)
        return true;
    // The mode has to be settled first, because it decides which numbers fillSubnets lists.
    initSubnetMode();
    fillTypes();
    selectType();
    fillSubnets();
    selectSubnetWithRoom();
    showPosition();
    checkRoom();
    // Repeated because the steps above can change the mode, for instance when all subnets are
    // full.
    modeToControls();
    return true;
}

ui::LRESULT CAddDeviceBase::onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    // OnClose posts this command, and it ends the dialog here through onOK.
    if (message == ui::WM_COMMAND && wParam == ui::IDOK) {
        onOK();
        return 0;
    }
    return ui::CDialog::onMessage(message, wParam, lParam);
}

// ---- Steps -------------------------------------------------------------------------------------

void CAddDeviceBase::initSubnetMode()
{
    access().getBridges(m_bridges, PA_ROOT);
    if (m_bridges.size() > 0) {
        m_subnetMode = MODE_EXISTING;
        // At the bridge limit no further subnet can be created, so only the existing ones remain
        // on offer.
        if (m_bridges.size() >= MAX_BRIDGES)
            controls().enableItem(res::IDC_NEW_SUBNET, false);
    } else {
        controls().enableItem(res::IDC_EXISTING_SUBNET, false);
        m_subnetMode = MODE_NEW;
    }
    // Online, creating a subnet is ruled out whatever the number of bridges.
    if (m_document->getMode().getValue() == kOnline)
        controls().enableItem(res::IDC_NEW_SUBNET, false);
}

void CAddDeviceBase::fillTypes()
{
    m_typeList->clear();
    m_types.clear();
    std::vector<CGenDevTypeInfo> bridgeTypes;
    access().getBridgeTypes(bridgeTypes);
    // The types a bridge of the first type can hold: the configuration has bridges of that type.
    access().getDevTypes(m_types, bridgeTypes.empty() ? 0 : bridgeTypes.front().m_devType);
    // Each entry carries its index in m_types, which selectedTypeCode uses to get back from the
    // list to the type code.
    for (std::size_t i = 0; i < m_types.size(); ++i)
        m_typeList->addItem(QString::fromStdString(formatResourceText(" %s", m_types[i].m_strModel.c_str())),
                            static_cast<int>(i));
}

void CAddDeviceBase::selectType()
{
    if (m_typeList->count() > 0)
        m_typeList->setCurrentIndex(0);
}

// Rebuilds the list and the map for the current mode: the subnets in use, or the free numbers.
void CAddDeviceBase::fillSubnets()
{
    m_subnetList->clear();
    m_subnets.clear();
    // Read again each time, because the map stores positions in this list and a bridge may have
    // been added since.
    access().getBridges(m_bridges, PA_ROOT);
    if (m_subnetMode == MODE_EXISTING) {
        for (int32_t i = 0; i < m_bridges.size(); ++i) {
            CCfgBridgeInfo info;
            if (access().getBridgeInfo(info, m_bridges[i]))
                m_subnets[info.m_nSubnet] = i;
        }
        // Counting upward sorts the list by subnet number, whatever order the bridges come in; 0
        // is listed if a bridge has it.
        for (int n = 0; n <= kHighestSubnet; ++n)
            if (m_subnets.count(n))
                m_subnetList->addItem(QString::number(n), n);
    } else {
        std::vector<int> used;
        for (int32_t i = 0; i < m_bridges.size(); ++i) {
            CCfgBridgeInfo info;
            if (access().getBridgeInfo(info, m_bridges[i]))
                used.push_back(info.m_nSubnet);
        }
        // New numbers start at 1: with 1 and 3 in use, the list begins 2, 4, 5.
        for (int n = 1; n <= kHighestSubnet; ++n) {
            if (std::find(used.begin(), used.end(), n) == used.end()) {
                m_subnetList->addItem(QString::number(n), n);
                // Here the value is the number itself and not a bridge index; getNextPosition and
                // prepareTargetSubnet don't consult the map in new mode.
                m_subnets[n] = n;
            }
        }
    }
}

// Picks the first bridge, in bridge order, that holds fewer devices than its type allows; bridges
// whose data can't be read are passed over.
void CAddDeviceBase::selectSubnetWithRoom()
{
    if (m_subnetMode == MODE_EXISTING) {
        for (int32_t i = 0; i < m_bridges.size(); ++i) {
            CCfgBridgeInfo info;
            CBridgeTypeInfo type;
            if (!access().getBridgeInfo(info, m_bridges[i]) || !access().getBridgeTypeInfo(type, info.m_devType))
                continue;
            if (deviceCount(m_bridges[i]) < static_cast<int>(type.m_nDeviceLimit)) {
                selectSubnetNumber(info.m_nSubnet);
                return;
            }
        }
        if (!m_switched) {
            // Every subnet is full: offer a new one, once per dialog.
            m_switched = true;
            m_subnetMode = MODE_NEW;
            // The list still holds the full subnets, so it is refilled with free numbers before
            // the first is selected below.
            fillSubnets();
        }
    }
    if (m_subnetList->count() > 0)
        m_subnetList->setCurrentIndex(0);
}

// Shows the number the next device would get, or "--" when the subnet is full.
void CAddDeviceBase::showPosition()
{
    const int next = getNextPosition();
    if (next > maxDevices()) {
        showPositionText("--");
    } else {
        showPositionText(formatResourceText("%d", next));
        enableAction(true);
    }
}

void CAddDeviceBase::checkRoom()
{
    // The limit itself is still a valid position: with a limit of 4 and three devices, next is 4
    // and adding is allowed; with four devices, next is 5 and the button is disabled with a
    // message.
    if (getNextPosition() > maxDevices()) {
        enableAction(false);
        ui::uiServices().messageBox(std::string(res::stringOf<res::IDS_HAVE_REACHED_MAXIMUM_NUMBER>()),
                                    ui::MB_ICONINFORMATION, this);
    } else {
        enableAction(true);
    }
    access().getBridges(m_bridges, PA_ROOT);
    // Online no subnet can be created, so without a bridge there is nowhere to put a device.
    if (m_bridges.size() == 0 && m_document->getMode().getValue() == kOnline)
        enableAction(false);
}

// ---- Helpers -----------------------------------------------------------------------------------

int CAddDeviceBase::getNextPosition()
{
    // A subnet yet to be created is empty, so its first device gets position 1.
    if (m_subnetMode == MODE_NEW)
        return 1;
    const auto entry = m_subnets.find(selectedSubnetNumber());
    if (entry == m_subnets.end() || entry->second < 0 || entry->second >= m_bridges.size())
        return 1;
    // Positions are taken to be filled without gaps, so the next one is the device count plus one.
    return deviceCount(m_bridges[entry->second]) + 1;
}

int CAddDeviceBase::maxDevices()
{
    std::vector<CGenDevTypeInfo> bridgeTypes;
    CBridgeTypeInfo type;
    // When the bridge types can't be read the limit is 0, which makes every position too high and
    // keeps the action disabled.
    if (!access().getBridgeTypes(bridgeTypes) || bridgeTypes.empty() ||
        !access().getBridgeTypeInfo(type, bridgeTypes.front().m_devType))
        return 0;
    return static_cast<int>(type.m_nDeviceLimit);
}

// Gives the bridge to add to. In existing mode it is looked up; in new mode it is created and the
// dialog moves to existing mode, so further devices go to the same subnet. False means there is no
// bridge to use.
bool CAddDeviceBase::prepareTargetSubnet(tagPROP_ADDR_BF& bridge)
{
    if (m_subnetMode == MODE_EXISTING) {
        const auto entry = m_subnets.find(selectedSubnetNumber());
        if (entry == m_subnets.end() || entry->second < 0 || entry->second >= m_bridges.size())
            return false;
        bridge = m_bridges[entry->second];
        return true;
    }
    std::vector<CGenDevTypeInfo> bridgeTypes;
    // Read before the list is refilled below, which would lose the selection.
    const int subnet = selectedSubnetNumber();
    if (subnet < 0 || !access().getBridgeTypes(bridgeTypes) || bridgeTypes.empty() ||
        !access().addBridge(bridge, bridgeTypes.front().m_devType, subnet))
        return false;
    // The choice may have been disabled at the start for want of a bridge; now there is one.
    controls().enableItem(res::IDC_EXISTING_SUBNET, true);
    m_subnetMode = MODE_EXISTING;
    // Comes after the mode change, so that the map holds bridge indices again and includes the new
    // bridge; only then can its number be selected.
    fillSubnets();
    if (m_bridges.size() >= MAX_BRIDGES)
        controls().enableItem(res::IDC_NEW_SUBNET, false);
    selectSubnetNumber(subnet);
    return true;
}

int CAddDeviceBase::selectedTypeCode() const
{
    const int index = m_typeList->currentIndex();
    if (index < 0)
        return 0;
    const int record = m_typeList->itemData(index).toInt();
    // Without a usable selection the type code is 0.
    return record >= 0 && static_cast<std::size_t>(record) < m_types.size() ? m_types[static_cast<std::size_t>(record)].m_devType : 0;
}

bool CAddDeviceBase::selectSubnetNumber(int subnet)
{
    // Searches by the number stored with the entry, and leaves the selection alone when that
    // number isn't listed.
    const int index = m_subnetList->findData(subnet);
    if (index < 0)
        return false;
    m_subnetList->setCurrentIndex(index);
    return true;
}

int CAddDeviceBase::selectedSubnetNumber() const
{
    const int index = m_subnetList->currentIndex();
    // -1 marks an empty selection, because 0 can be a real subnet number.
    return index < 0 ? -1 : m_subnetList->itemData(index).toInt();
}

int CAddDeviceBase::deviceCount(const tagPROP_ADDR_BF& bridge)
{
    CSTLVector<tagPROP_ADDR_BF> devices;
    access().getDevices(devices, bridge);
    return devices.size();
}

void CAddDeviceBase::setCaptions(std::string_view title, std::string_view action)
{
    setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    controls().setItemText(res::IDC_ADD, QString::fromUtf8(action.data(), static_cast<qsizetype>(action.size())));
}

void CAddDeviceBase::showPositionText(const std::string& text)
{
    controls().setItemText(res::IDC_SUBNET_POSITION, QString::fromStdString(text));
}

void CAddDeviceBase::enableAction(bool enabled) { controls().enableItem(res::IDC_ADD, enabled); }

void CAddDeviceBase::modeToControls() { dialogdata::setRadioValue(controls(), kModes, m_subnetMode); }

void CAddDeviceBase::controlsToMode() { m_subnetMode = dialogdata::radioValue(controls(), kModes); }

// ---- Handlers ----------------------------------------------------------------------------------

void CAddDeviceBase::OnAdd()
{
    if (!m_document)
        return;
    // The radio buttons are read before the action and written after it, since doAdd can switch
    // from new to existing mode.
    controlsToMode();
    doAdd();
    modeToControls();
    // The views are told whether or not the attempt succeeded; a new subnet may remain even when
    // adding the device failed.
    m_document->notifyViews(nullptr, 1, PA_ROOT);
}

// Posted rather than closed directly, so the button's handler has returned before the dialog ends.
void CAddDeviceBase::OnClose() { ui::postMessage(handle(), ui::WM_COMMAND, ui::IDOK); }

void CAddDeviceBase::OnSubnetMode()
{
    if (!m_document)
        return;
    controlsToMode();
    // Changing the mode changes the meaning of the list, so it is rebuilt before a subnet is
    // picked.
    fillSubnets();
    selectSubnetWithRoom();
    showPosition();
    checkRoom();
    modeToControls();
}

void CAddDeviceBase::OnSelectSubnet()
{
    if (!m_document)
        return;
    controlsToMode();
    // The list stays as it is, since only the selected entry changed; just position and room
    // depend on it.
    showPosition();
    checkRoom();
    modeToControls();
}
