/*
 * Switches and watches the power of the devices behind one bridge and lists the bridge's status in
 * text rows. The poll thread collects one power reading per device in m_powerByDevice; onPollCycle
 * reduces them to m_bAllOn and m_bAllOff and posts a refresh. On the user-interface thread,
 * refresh rewrites the rows, a click sends the power command, and the timer makes the shown button
 * blink until the readings agree with it. The flags that both threads use are guarded by m_lock,
 * which is not held during calls to the model.
 */
#include "ui/devicepages/CUIP21Ctrl.h"

#include <array>
#include <string>
#include <vector>

#include "VorUzu/IBridgeP21UI.h"
#include "VorUzu/model/PhysDevInfo.h"
#include "VorUzu/model/UCBridgeP21.h"
#include "document/INetworkSession.h"
#include "document/TarnixDoc.h"
#include "res/Strings.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CButtonIndicatorBlock.h"
#include "ui/toolkit/CUpDnIndicator.h"

namespace {

// Skin elements.
constexpr int kP21CtrlBackground = 4019;
constexpr int kP21CtrlBack = 4020, kP21CtrlBackPressed = 4021;
constexpr int kOffUp = 4022, kOffLit = 4023, kOffDown = 4024, kOffDisabled = 4025;
constexpr int kOnUp = 4026, kOnLit = 4027, kOnDown = 4028, kOnDisabled = 4029;
constexpr int kFrontLockFirstFace = 4030, kEthernetLockFirstFace = 4037;  // text, 3 up, 3 down
constexpr int kFirstRowFace = 4044;  // item 6 onwards
// Skin colours.
constexpr int kStepperTextColour = 1005, kRowTextColour = 1006;
constexpr ui::COLORREF kGreyText = ui::RGB(128, 128, 128);
constexpr int kStepperPoints = 7, kRowPoints = 8;

// Bit 13 of a device's status word (in its channel-1 entry): the amplifier reports power on.
constexpr uint32_t kPowerOnBit = 0x2000;

// GPI action texts by the action code the bridge reports.
constexpr std::array<unsigned, 5> kActionTexts{res::IDS_NO_ACTION, res::IDS_DISABLED_CONFIGURED_MUTE_SUBNET,
                                               res::IDS_DISABLED_CONFIGURED_UNMUTE_SUBNET,
                                               res::IDS_DISABLED_CONFIGURED_POWER_ON,
                                               res::IDS_DISABLED_CONFIGURED_POWER_OFF};

std::string text(unsigned stringId) { return res::loadString(stringId); }

std::string actionText(int action)
{
    // Codes 0 to 4 pick a text; -1 or 5, for example, gives the not-available text instead of
    // reading outside the table.
    return action >= 0 && action < static_cast<int>(kActionTexts.size()) ? text(kActionTexts[action])
                                                                          : text(res::IDS_NOT_AVAILABLE);
}

} // namespace

CUIP21Ctrl::CUIP21Ctrl() = default;

CUIP21Ctrl::~CUIP21Ctrl() = default;

bool CUIP21Ctrl::create(const tagPROP_ADDR_BF& address, IDevUI* parent)
{
    m_devAddr = address;
    bindParent(parent);
    CTarnixDoc* doc = document();
    if (!doc)
        return false;
    subscriptions().toPoll(*doc, *this);
    subscriptions().toChanges(*doc, *this, m_devAddr);
    return createWindow();
}

bool CUIP21Ctrl::onInitDialog()
{
    CDialog::onInitDialog();
    setBackground(kP21CtrlBackground);
    addButton(kBackItem, kP21CtrlBack, kP21CtrlBackPressed, -1, -1, false);
    addButton(kPowerOff, kOffUp, kOffDown, kOffDisabled, kOffDisabled, false);
    addButton(kPowerOn, kOnUp, kOnDown, kOnDisabled, kOnDisabled, false);
    // Locks the bridge does not offer: shown, never usable.
    const ui::COLORREF stepperColour = ui::getBitmapPool()->getColor(kStepperTextColour);
    for (const auto& [item, face] : {std::pair{kFrontLock, kFrontLockFirstFace}, {kEthernetLock, kEthernetLockFirstFace}}) {
        // Each stepper takes seven consecutive faces: kFrontLock has 4030 for the text, 4031 to
        // 4033 for up and 4034 to 4036 for down, and kEthernetLock goes on from 4037.
        addStepper(item, face, face + 1, face + 2, face + 3, face + 4, face + 5, face + 6, kStepperPoints,
                   stepperColour);
        auto* stepper = itemAs<ui::CUpDnIndicator>(item);
        stepper->addOption(text(res::IDS_NOT_AVAILABLE).c_str());
        stepper->setDisabled(true);
        stepper->setTextColor(kGreyText);
    }
    const ui::COLORREF rowColour = ui::getBitmapPool()->getColor(kRowTextColour);
    for (int row = kSubnetPower; row <= kGpi3ClosedToOpen; ++row)
        addText(row, kFirstRowFace + row - kSubnetPower, "", kRowPoints, rowColour);
    sizeToBlock();
    m_timerId = setTimer(ui::IDT_BRIDGE_CTRL_REFRESH, kBlinkPeriodMs);
    // Set before the message is posted, because refresh does nothing while this is false. The
    // first fill then runs from the message queue, not inside this method.
    m_bInitialised = true;
    ui::postMessage(m_selfHandle, ui::WM_USER_NODE_CHANGED);
    return true;
}

// ---- Clicks and the blink -----------------------------------------------------------------------

bool CUIP21Ctrl::onItemClicked(ui::CIndicatorItem* /*item*/, int itemId)
{
    CTarnixDoc* doc = document();
    if (!doc)
        return false;
    if (itemId == kBackItem) {
        goBack();
        return true;
    }
    if (itemId != kPowerOff && itemId != kPowerOn)
        return false;
    // With operations locked the click counts as handled, but no command goes out and the shown
    // button stays as it is.
    if (doc->isOperationsLocked())
        return true;
    const bool on = itemId == kPowerOn;
    // The bridge passes it on as the desired power of every device of its subnet.
    doc->getFacade().setProperty(makePA(m_devAddr, CUCBridgeP21::I_BRIDGE_POWER), on);
    {
        // Exactly one of the two shown flags holds after a click, and m_bPowerCommanded keeps
        // onPollCycle from choosing the button afterwards.
        std::lock_guard<std::mutex> hold(m_lock);
        m_bOnShown = on;
        m_bOffShown = !on;
        m_bPowerCommanded = true;
    }
    m_bBlinkPhase = false;
    // Both buttons go back to their unlit faces, since blink touches only the shown one and would
    // leave the other lit.
    setPowerFaces(kPowerOn, kOnUp, kOnDown);
    setPowerFaces(kPowerOff, kOffUp, kOffDown);
    update();
    return true;
}

void CUIP21Ctrl::setPowerFaces(int itemId, int off, int on)
{
    const int disabled = itemId == kPowerOn ? kOnDisabled : kOffDisabled;
    if (ui::CIndicatorItem* button = getBlock()->getItem(itemId))
        button->setFaces(off, on, disabled, disabled);
}

void CUIP21Ctrl::blink()
{
    bool onShown, offShown, allOn, allOff;
    {
        // Take a snapshot, so that the lock is free again before the items are changed.
        std::lock_guard<std::mutex> hold(m_lock);
        onShown = m_bOnShown;
        offShown = m_bOffShown;
        allOn = m_bAllOn;
        allOff = m_bAllOff;
    }
    // After a click on power on, while m_bAllOn is false, the first tick shows kOnUp, the next
    // kOnLit, and so on in turn; once m_bAllOn is set, each tick shows kOnLit.
    if (onShown)
        setPowerFaces(kPowerOn, allOn || m_bBlinkPhase ? kOnLit : kOnUp, kOnDown);
    else if (offShown)
        setPowerFaces(kPowerOff, allOff || m_bBlinkPhase ? kOffLit : kOffUp, kOffDown);
    else
        return;
    m_bBlinkPhase = !m_bBlinkPhase;
    update();
}

// ---- Live data ----------------------------------------------------------------------------------

void CUIP21Ctrl::onPollData(IMeterDataService::CSetHandle* set)
{
    if (!set || !set->values)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    for (const IMeterDataService::CMDValue* value : *set->values) {
        const tagPROP_ADDR_BF& address = value->address;
        const bool hasStatus = value->indicatorChanged && *value->indicatorChanged != 0;
        // A device's status stands in the entry of its channel 1.
        if (address.bridge() != m_devAddr.bridge() || address.channel() != 1 || !hasStatus)
            continue;
        // A later entry for the same device replaces its earlier reading, so a device counts once
        // per cycle. For example, status 0x2001 stores true and 0x0001 stores false.
        m_powerByDevice[address] = (value->indicatorWord & kPowerOnBit) != 0;
        m_bPollChanged = true;
    }
}

void CUIP21Ctrl::onPollCycle()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_bPollChanged)
            return;
    }
    // The configured devices are read before the page's lock is taken: the model's lock never
    // waits inside it.
    CTarnixDoc* doc = document();
    CSTLVector<tagPROP_ADDR_BF> devices;
    const bool listed = doc && doc->getFacade().getDevices(devices, m_devAddr);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_bPollChanged = false;
        int on = 0;
        int off = 0;
        for (const auto& [device, powered] : m_powerByDevice)
            ++(powered ? on : off);
        // The number of readings must equal the number of configured devices. With three devices,
        // on, on, on sets m_bAllOn; on, on, off sets neither flag, and neither do just two
        // readings.
        if (listed && static_cast<int>(m_powerByDevice.size()) == devices.size()) {
            m_bAllOff = off > 0 && on == 0;
            m_bAllOn = on > 0 && off == 0;
            // Until a click has chosen a button, a uniform reading chooses the one that blink
            // lights.
            if (!m_bPowerCommanded) {
                if (m_bAllOff)
                    m_bOffShown = true;
                else if (m_bAllOn)
                    m_bOnShown = true;
            }
        } else {
            m_bAllOff = false;
            m_bAllOn = false;
        }
        // The next cycle starts empty, so a device that stops reporting no longer counts with an
        // old reading.
        m_powerByDevice.clear();
    }
    ui::postMessageOnce(m_selfHandle, ui::WM_USER_NODE_CHANGED);
}

void CUIP21Ctrl::onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t /*reserved*/)
{
    // Only a connection change matters here; the rows are rewritten later through the posted
    // message, as after onPollCycle.
    if (address.propIndex() == I_CONN_STATE)
        ui::postMessageOnce(m_selfHandle, ui::WM_USER_NODE_CHANGED);
}

// ---- Rows ---------------------------------------------------------------------------------------

void CUIP21Ctrl::refresh()
{
    CTarnixDoc* doc = document();
    if (!m_bInitialised || !doc)
        return;
    CVorUzuFacade& facade = doc->getFacade();
    const std::string notAvailable = text(res::IDS_NOT_AVAILABLE);
    int state = 0;
    facade.getProperty(makePA(m_devAddr, I_CONN_STATE), state);
    const bool online = state != 0 && state != 1;
    // Stays null while offline, so the rows that need the bridge interface show the not-available
    // text without asking it.
    IBridgeP21UI* bridge = online ? bridgeUI() : nullptr;
    const auto flag = [&](int index) {
        bool value = false;
        facade.getProperty(makePA(m_devAddr, index), value);
        return value;
    };

    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Both flags are false for differing readings and also when the number of readings did not
        // match, and either case reads as mixed.
        setItemText(kSubnetPower, text(m_bAllOff ? res::IDS_OFF : m_bAllOn ? res::IDS_ON : res::IDS_MIXED));
    }
    CSTLVector<tagPROP_ADDR_BF> devices;
    facade.getDevices(devices, m_devAddr);
    setItemText(kConfiguredDevices, std::to_string(devices.size()));
    std::vector<CPhysDevInfo> physical;
    setItemText(kPhysicalDevices,
                online && facade.getPhysDevices(physical, m_devAddr) ? std::to_string(physical.size()) : notAvailable);

    bool verify = false;
    if (bridge) {
        int out = 0;
        int in = 0;
        bridge->getDevOnOutCount(out);
        bridge->getDevOnInCount(in);
        bridge->getVerifyClosedLoop(verify);
        setItemText(kDevicesOnOut, std::to_string(out));
        setItemText(kDevicesOnIn, std::to_string(in));
        setItemText(kVerifyClosedLoop, text(verify ? res::IDS_YES : res::IDS_NO));
    } else {
        for (int row : {kDevicesOnOut, kDevicesOnIn, kVerifyClosedLoop})
            setItemText(row, notAvailable);
    }
    // verify is still false when there is no bridge, so this row shows a result only when
    // closed-loop verification is on; a set I_BRIDGE_STATUS_3 reads as No.
    setItemText(kClosedLoop,
                verify ? text(flag(CUCBridgeP21::I_BRIDGE_STATUS_3) ? res::IDS_NO : res::IDS_YES) : notAvailable);
    setItemText(kLineCurrent,
                online ? text(flag(CUCBridgeP21::I_BRIDGE_STATUS_2) ? res::IDS_TOO_HIGH : res::IDS_OK) : notAvailable);
    setItemText(kLineCommunication,
                online ? text(flag(CUCBridgeP21::I_BRIDGE_STATUS_1) ? res::IDS_BAD : res::IDS_OK) : notAvailable);

    using Reader = void (IBridgeP21UI::*)(bool&, int&, int&);
    // Each entry fills three rows in succession: the input level, then the texts of the two action
    // codes. The rows of one input must therefore stay adjacent in the item ids.
    const std::array<std::tuple<Reader, int, unsigned, unsigned>, 3> inputs{{
        {&IBridgeP21UI::getGPI1State, kGpi1State, res::IDS_HIGH, res::IDS_LOW},
        {&IBridgeP21UI::getGPI2State, kGpi2State, res::IDS_OPEN, res::IDS_CLOSED},
        {&IBridgeP21UI::getGPI3State, kGpi3State, res::IDS_OPEN, res::IDS_CLOSED},
    }};
    for (const auto& [reader, firstRow, trueText, falseText] : inputs) {
        if (!bridge) {
            for (int row = firstRow; row < firstRow + 3; ++row)
                setItemText(row, notAvailable);
            continue;
        }
        bool level = false;
        int first = 0;
        int second = 0;
        (bridge->*reader)(level, first, second);
        setItemText(firstRow, text(level ? trueText : falseText));
        setItemText(firstRow + 1, actionText(first));
        setItemText(firstRow + 2, actionText(second));
    }
    update();
}

ui::LRESULT CUIP21Ctrl::onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    switch (message) {
    case ui::WM_USER_NODE_CHANGED:
        refresh();
        return 0;
    case ui::WM_TIMER:
        blink();
        break;
    case ui::WM_DESTROY:
        // Makes a refresh that is still queued return at once; the timer is stopped before the
        // base class handles the message.
        m_bInitialised = false;
        stopTimer(m_timerId);
        break;
    default:
        break;
    }
    return CDetailPage::onMessage(message, wParam, lParam);
}

// Null without a document, and also when the address has no device interface or one of another
// type, so callers must test the result.
IBridgeP21UI* CUIP21Ctrl::bridgeUI() const
{
    CTarnixDoc* doc = document();
    return doc ? dynamic_cast<IBridgeP21UI*>(doc->getFacade().getDeviceUI(m_devAddr)) : nullptr;
}
