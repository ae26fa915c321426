/*
 * Builds an amplifier's tabs in a fixed order, two device pages first and then one page per
 * channel or bridged pair, so a tab's index can be worked out from the channel number. Property
 * changes arrive on the notifying thread and are only posted; onMessage() picks them up and
 * rebuilds the channel tabs when a bridging property changed. A timer drives the temperature
 * requests. Subscription and timer start last in create(), once the pages exist, and
 * destroyPages() ends the subscription before it removes pages.
 */
#include "ui/devicepages/CDevUI.h"

#include <cstdio>
#include <optional>

#include "VorUzu/IDeviceCommonUI.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "document/INetworkSession.h"
#include "document/TarnixDoc.h"
#include "ui/devicepages/CUIChannel.h"
#include "ui/devicepages/CUIMatchDevice.h"
#include "ui/devicepages/DIPSwitchPageFactory.h"
#include "document/PollPause.h"
#include "ui/platform/MessageQueue.h"
#include "ui/views/CDeviceView.h"

namespace {

constexpr int kDipSwitchTab = 1;
constexpr int kFirstChannelTab = 2;

// True for the address of a channel node itself: with a property index set, or without a channel,
// create() opens on the DIP switch tab.
bool isChannelAddress(const tagPROP_ADDR_BF& a)
{
    return a.bridge() != 0 && a.device() != 0 && a.channel() != 0 && a.propIndex() == 0;
}

// Letters count from the position in the channel list: position 2 gives "Ch. C", or "Ch. C+D" for
// a pair.
std::string channelCaption(int position, bool pair)
{
    char caption[16];
    if (pair)
        std::snprintf(caption, sizeof caption, "Ch. %c+%c", 'A' + position, 'A' + position + 1);
    else
        std::snprintf(caption, sizeof caption, "Ch. %c", 'A' + position);
    return caption;
}

} // namespace

CDevUI::CDevUI() = default;

// Covers destruction without destroyPages(), which clears m_bSubscribed, so the network is not
// left with a pointer to a dead listener.
CDevUI::~CDevUI()
{
    if (m_bSubscribed)
        if (CTarnixDoc* document = getDocument())
            document->getFacade().network().unsubscribeAll(this);
}

bool CDevUI::create(const tagPROP_ADDR_BF& address, QWidget* placeholder, CDeviceView* owner)
{
    if (!attachToPlaceholder(placeholder, owner))
        return false;
    setPadding(10, 3);
    m_devAddr = withDevice(address, address.device());
    CTarnixDoc* document = getDocument();
    if (!document) {
        destroyPages();
        return false;
    }
    CVorUzuFacade& facade = document->getFacade();
    CCfgDevInfo info;
    facade.getDevInfo(info, m_devAddr);
    if (owner)
        owner->setHeaderTexts(info.m_strModel.c_str(), info.m_strName.c_str());

    // A device without the IDeviceCommonUI face gets no tabs at all.
    if (!commonUI()) {
        destroyPages();
        return false;
    }
    readTemperatures();
    const int channel = isChannelAddress(address) ? static_cast<int>(address.channel()) : 0;

    // Pages take their poll subscriptions as they are made.
    CPollPause pause(document);
    if (!createPage(new CUIMatchDevice, m_devAddr, "Device Info") ||
        !createPage(createDIPSwitchPage(info.m_devType), m_devAddr, "DIP Switches") || !buildChannelTabs(true)) {
        destroyPages();
        return false;
    }
    selectChannel(channel);
    setFocus();
    m_bSubscribed = facade.network().subscribe(this, m_devAddr);
    m_timerId = setTimer(ui::IDT_DEVUI_REFRESH, kRefreshPeriodMs);
    return true;
}

bool CDevUI::createPage(IUITab* page, const tagPROP_ADDR_BF& address, const std::string& caption)
{
    // A null page counts as a failure, so the factory's result can be passed straight in.
    if (!page)
        return false;
    if (!page->create(address, this)) {
        delete page;
        return false;
    }
    appendPage(page, address, caption);
    return true;
}

void CDevUI::destroyPages()
{
    if (m_bSubscribed) {
        if (CTarnixDoc* document = getDocument())
            document->getFacade().network().unsubscribeAll(this);
        m_bSubscribed = false;
    }
    {
        CPollPause pause(getDocument());
        removeAllPages();
    }
    releasePlaceholder();
}

bool CDevUI::buildChannelTabs(bool initial)
{
    CTarnixDoc* document = getDocument();
    if (!document)
        return false;
    // A rebuild changes the pages the poll engine feeds.
    std::optional<CPollPause> pause;
    // During create() the caller already holds a pause, so only a rebuild takes its own.
    if (!initial) {
        pause.emplace(document);
        // Leaves a channel tab before it is removed; the removal then runs from the end so the
        // remaining indices stay valid.
        if (getSelectedItem() >= kFirstChannelTab)
            setCurSel(kDipSwitchTab);
        for (int index = getPageCount() - 1; index >= kFirstChannelTab; --index)
            removePage(index);
    }
    CSTLVector<tagPROP_ADDR_BF> channels;
    if (!document->getFacade().getChannels(channels, m_devAddr))
        return false;
    for (int position = 0; position < channels.size(); ++position) {
        const tagPROP_ADDR_BF channel = channels[position];
        const bool bridged = isBridged(channel);
        if (bridged && channel.channel() % 2 == 0)
            continue;  // the second channel of a pair shares the pair's tab
        if (!createPage(new CUIChannel, channel, channelCaption(position, bridged)))
            return false;
    }
    return true;
}

bool CDevUI::isBridged(const tagPROP_ADDR_BF& channel) const
{
    CTarnixDoc* document = getDocument();
    bool bridged = false;
    if (!document || !document->getFacade().getProperty(makePA(channel, I_BRIDGE), bridged))
        return false;
    return bridged;
}

// Turns a channel number into a tab index. With A+B bridged, channel 3 counts one shared tab (m =
// 2) and gives 3 + 1 - 1 = 3, right after the pair at index 2; channel 2 gives 2, the pair's own
// tab.
void CDevUI::selectChannel(int channel)
{
    if (channel <= 0) {
        setCurSel(kDipSwitchTab);
        return;
    }
    int shared = 0;  // second channels of pairs up to this one: they share their partner's tab
    for (int m = 2; m <= channel; m += 2)
        if (isBridged(withChannel(m_devAddr, m)))
            ++shared;
    setCurSel(channel + 1 - shared);
}

void CDevUI::onPageShown(int index)
{
    if (CTarnixDoc* document = getDocument())
        document->setSelection(getPageAddr(index), true);
}

// The raw address travels in the LPARAM and is rebuilt in onMessage().
void CDevUI::onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t /*reserved*/)
{
    ui::postMessage(m_selfHandle, ui::WM_USER_NODE_CHANGED, 0, static_cast<ui::LPARAM>(address.raw));
}

ui::LRESULT CDevUI::onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    switch (message) {
    case ui::WM_USER_NODE_CHANGED:
        if (tagPROP_ADDR_BF(static_cast<uint32_t>(lParam)).propIndex() == I_BRIDGE)
            buildChannelTabs(false);
        return 0;
    case ui::WM_TIMER:
        readTemperatures();
        break;
    case ui::WM_DESTROY:
        stopTimer(m_timerId);
        break;
    default:
        break;
    }
    return CDetailTabCtrl::onMessage(message, wParam, lParam);
}

// Null without a document or when the device has no such face; callers look it up anew for each
// use and keep no pointer.
IDeviceCommonUI* CDevUI::commonUI() const
{
    CTarnixDoc* document = getDocument();
    return document ? dynamic_cast<IDeviceCommonUI*>(document->getFacade().getDeviceUI(m_devAddr)) : nullptr;
}

void CDevUI::readTemperatures()
{
    if (IDeviceCommonUI* device = commonUI())
        device->readTemperatures();
}
