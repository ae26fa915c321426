/*
 * Keeps an information page in step with the model: a relevant change is posted as a refresh
 * message, and the user-interface thread then refills the rows. The derived page supplies both the
 * test for relevance and the refill itself.
 */
#include "ui/devicepages/CInfoPage.h"

#include "document/INetworkSession.h"
#include "document/TarnixDoc.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CBitmapPool.h"

namespace {

constexpr int kInfoPageTextColour = 1006;  // "DevViewInfoTextCol"
constexpr int kInfoPageTextPoints = 8;

} // namespace

bool CInfoPage::create(const tagPROP_ADDR_BF& address, IDevUI* parent)
{
    m_addr = address;
    bindParent(parent);
    if (CTarnixDoc* doc = document())
        subscriptions().toChanges(*doc, *this, address);
    return createWindow();
}

bool CInfoPage::onItemClicked(ui::CIndicatorItem* /*item*/, int itemId)
{
    if (itemId == kBackItem)
        goBack();
    return true;
}

void CInfoPage::onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t /*reserved*/)
{
    // needsRefill() runs on the notifying thread, so it must not touch the window. One queued
    // message is enough, as a refill redoes all rows.
    if (needsRefill(address))
        ui::postMessageOnce(m_selfHandle, ui::WM_USER_MATCH_REFRESH);
}

ui::LRESULT CInfoPage::onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    switch (message) {
    case ui::WM_USER_MATCH_REFRESH:
        refill();
        return 0;
    case ui::WM_DESTROY:
        m_bInitialised = false;
        break;
    default:
        break;
    }
    return CDetailPage::onMessage(message, wParam, lParam);
}

bool CInfoPage::addTextItem(int itemId, int face, const char* text, bool wordWrap)
{
    return addText(itemId, face, text, kInfoPageTextPoints, ui::getBitmapPool()->getColor(kInfoPageTextColour), wordWrap);
}
