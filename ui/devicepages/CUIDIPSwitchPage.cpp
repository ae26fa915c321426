/*
 * Runs the window of a DIP-switch page and leaves the items themselves to the engine. create lets
 * the derived class fill m_platform through attach, then subscribes and opens the window, where
 * onInitDialog builds the engine from that platform. Poll data crosses threads through m_pending:
 * onPollData merges it under m_pollLock and posts, and applyPendingPollEntry takes it out for the
 * engine. The page also serves the engine as its host, answering for lock states, the online mode
 * and the desired power.
 */
#include "ui/devicepages/CUIDIPSwitchPage.h"

#include "VorUzu/model/CfgDevInfo.h"
#include "document/TarnixDoc.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/UiServices.h"

namespace {

// To the page itself: the poll thread left an entry of the device.
constexpr unsigned WM_USER_DIP_POLL_ENTRY = ui::WM_USER_NODE_CHANGED + 2;

} // namespace

bool CUIDIPSwitchPage::create(const tagPROP_ADDR_BF& address, IDevUI* parent)
{
    m_devAddr = address.nodeAddr();
    bindParent(parent);
    CTarnixDoc* doc = document();
    if (doc == nullptr)
        return false;
    IDeviceUI* device = doc->getFacade().getDeviceUI(m_devAddr);
    CCfgDevInfo info;
    // The tests run in this order because attach needs a device that is not null and the channel
    // count that getDevInfo fills in.
    if (device == nullptr || !doc->getFacade().getDevInfo(info, m_devAddr) ||
        !attach(*device, info.m_nChannels, m_platform))
        return false;
    subscriptions().toPoll(*doc, *this);
    return createWindow();
}

bool CUIDIPSwitchPage::onInitDialog()
{
    // attach may succeed without a layout; the page then has no engine, which is why the other
    // methods test m_engine first.
    if (m_platform.layout == nullptr) {
        setBackground(m_platform.background);
        sizeToBlock();
        return true;
    }
    m_toolTips = std::make_unique<ui::ToolTips>(*this);
    getBlock()->createToolTip(m_toolTips.get());
    ui::IDipPageHost& host = *this;
    m_engine = std::make_unique<ui::DIPSwitchPageEngine>(*m_platform.layout, *getBlock(), *m_platform.access, host);
    // A failed build drops the engine and posts WM_CLOSE, so the window closes through the message
    // queue after this method has returned.
    if (!m_engine->build()) {
        m_engine.reset();
        ui::postMessage(m_selfHandle, ui::WM_CLOSE);
        return true;
    }
    getBlock()->moveTo({0, 0});
    sizeToBlock();
    return true;
}

bool CUIDIPSwitchPage::onItemClicked(ui::CIndicatorItem* /*item*/, int itemId)
{
    if (m_engine)
        m_engine->onItemClicked(itemId);
    else if (itemId == kBackItem)
        goBack();
    return true;
}

void CUIDIPSwitchPage::onPollData(IMeterDataService::CSetHandle* set)
{
    if (!set || !set->values)
        return;
    const tagPROP_ADDR_BF key = withChannel(m_devAddr, 1);
    for (const IMeterDataService::CMDValue* value : *set->values) {
        if (!value || value->address != key)
            continue;
        const bool hasStatus = value->indicatorChanged && *value->indicatorChanged != 0;
        {
            std::lock_guard<std::mutex> hold(m_pollLock);
            // Entries not shown yet add up: the newest online state and status word.
            m_pending.online = value->present;
            // If one entry brings status 0x5 and the next brings none before the page takes them,
            // hasStatus stays true and status stays 0x5, while online follows the second.
            m_pending.hasStatus = m_pending.hasStatus || hasStatus;
            if (hasStatus)
                m_pending.status = value->indicatorWord;
            m_bPending = true;
        }
        ui::postMessageOnce(m_selfHandle, WM_USER_DIP_POLL_ENTRY);
        return;
    }
}

void CUIDIPSwitchPage::applyPendingPollEntry()
{
    ui::DipPollEntry entry;
    {
        std::lock_guard<std::mutex> hold(m_pollLock);
        if (!m_bPending)
            return;
        // Copied and reset under the lock, so the poll thread starts a fresh merge and does not
        // wait while the engine updates items.
        entry = m_pending;
        m_pending = {};
        m_bPending = false;
    }
    if (m_engine)
        m_engine->onPollEntry(entry);
}

void CUIDIPSwitchPage::onViewChange(IView* /*sender*/, int kind, const tagPROP_ADDR_BF& /*address*/)
{
    if (kind == IView::E_STATE_CHANGED && m_engine)
        m_engine->onStateChanged();
}

ui::LRESULT CUIDIPSwitchPage::onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    if (message == WM_USER_DIP_POLL_ENTRY) {
        applyPendingPollEntry();
        return 0;
    }
    return CDetailPage::onMessage(message, wParam, lParam);
}

bool CUIDIPSwitchPage::isConfigurationLocked()
{
    CTarnixDoc* doc = document();
    return doc && doc->isConfigurationLocked();
}

bool CUIDIPSwitchPage::isOperationsLocked()
{
    CTarnixDoc* doc = document();
    return doc && doc->isOperationsLocked();
}

bool CUIDIPSwitchPage::isApplicationOnline()
{
    CTarnixDoc* doc = document();
    return doc && doc->getMode() == CAppState::CMode(CAppState::CMode::ONLINE);
}

bool CUIDIPSwitchPage::getDesiredPower()
{
    bool on = false;
    if (CTarnixDoc* doc = document())
        doc->getFacade().getProperty(makePA(m_devAddr, I_DESIRED_PWR_ON), on);
    return on;
}

void CUIDIPSwitchPage::setDesiredPower(bool on)
{
    if (CTarnixDoc* doc = document())
        doc->getFacade().setProperty(makePA(m_devAddr, I_DESIRED_PWR_ON), on);
}

void CUIDIPSwitchPage::returnToSavedView() { goBack(); }

void CUIDIPSwitchPage::repaint() { update(); }

void CUIDIPSwitchPage::warn(const std::string& text)
{
    ui::uiServices().messageBox(text, ui::MB_ICONEXCLAMATION | ui::MB_OK, this);
}
