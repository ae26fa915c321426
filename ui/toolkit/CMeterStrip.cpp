/*
 * Supplies what meter strips have in common: leaving the network, the link to the view, and
 * builders for their items. A builder creates an item owned by the strip, files it under its id
 * with addItem and returns it for the caller to keep. attachView must have stored a window before
 * postRelayout has anywhere to post.
 */
#include "ui/toolkit/CMeterStrip.h"

#include "document/INetworkSession.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CButtonIndicatorBlock.h"
#include "ui/toolkit/CLedIndicatorBlock.h"
#include "ui/toolkit/CTextIndicatorBlock.h"
#include "ui/toolkit/CVUIndicatorItem.h"

namespace ui {

CMeterStrip::CMeterStrip(const PA& address, IPropertyAccess& properties, INetworkSession& network)
    : IIndicatorPaneBlock(true), m_address(address), m_properties(properties), m_network(network)
{
}

// Meant for destructors: an exception leaving a noexcept function ends the program, so whatever is
// thrown is caught.
void CMeterStrip::leaveNetwork() noexcept
{
    try {
        m_network.unsubscribeAll(this);
    } catch (...) {
        // Leaving must not fail: a network that cannot unsubscribe has nothing left to tell.
    }
}

void CMeterStrip::attachView(IStripHost* view)
{
    m_view = view;
    // A null view detaches the strip and sets the handle to 0.
    m_window = view ? view->stripWindow() : 0;
}

void CMeterStrip::advanceMeters(float seconds)
{
    // m_meter starts out null, so it is not touched before m_created is set.
    if (m_created)
        m_meter->decay(seconds);
}

CButtonIndicatorBlock* CMeterStrip::addButton(int id, int off, int on, int disabledOff, int disabledOn, bool latching)
{
    auto* button = new CButtonIndicatorBlock(this);
    button->setLatching(latching);
    button->setTransparent(true);
    button->setFaces(off, on, disabledOff, disabledOn);
    addItem(id, button);
    return button;
}

CLedIndicatorBlock* CMeterStrip::addLed(int id, int on)
{
    auto* led = new CLedIndicatorBlock(this);
    // The order is off, on, disabled off, disabled on. An LED gets a face for on alone.
    led->setFaces(-1, on, -1, -1);
    addItem(id, led);
    return led;
}

CTextIndicatorBlock* CMeterStrip::addLabel(int id, int face, int font)
{
    auto* label = new CTextIndicatorBlock(this, true);
    label->setFaces(face, -1, -1, -1);
    addItem(id, label);
    SkinFontInfo info;
    getBitmapPool()->getFontInfo(font, info);
    label->setFont(info.size, info.face.c_str(), info.angle, info.weight, false, false);
    label->setTextAlign(info.align);
    label->setTextColor(info.colour);
    return label;
}

CVUIndicatorItem* CMeterStrip::addMeter(int id, int highBar, int lowBar)
{
    auto* meter = new CVUIndicatorItem(this, true);
    addItem(id, meter);
    meter->setRange(kTopLevel, kFloorLevel);
    meter->setMeterFaces(highBar, lowBar);
    // The reset follows the range and the bars, so it acts on a meter already set up.
    meter->reset();
    return meter;
}

CIndicatorItem* CMeterStrip::addSign(int id, int face)
{
    auto* sign = new CIndicatorItem(this);
    sign->setTransparent(true);
    sign->setFaces(face, -1, -1, -1);
    // Hidden before it joins the strip, so it is never there as a visible item.
    sign->setHidden(true);
    addItem(id, sign);
    return sign;
}

void CMeterStrip::hideSigns(CIndicatorItem* first)
{
    first->setHidden(true);
    for (CIndicatorItem* sign : m_faultSigns)
        sign->setHidden(true);
    for (CIndicatorItem* sign : m_warningSigns)
        sign->setHidden(true);
}

void CMeterStrip::postRelayout() { postMessageOnce(m_window, WM_USER_PANE_UPDATE); }

} // namespace ui
