#pragma once
// The body the two information pages share (the device's configured against its physical
// record, the bridge's configured against the connected bridge): rows of texts under a Back
// button, refilled on the user-interface thread whenever a change under the node asks for it.
#include "VorUzu/model/IUcaChangeNotify.h"
#include "ui/devicepages/CDetailPage.h"

class CInfoPage : public CDetailPage, public IUcaChangeNotify {
public:
    // Subscribes to the changes under the address and makes the window.
    bool create(const tagPROP_ADDR_BF& address, IDevUI* parent) override;
    bool onItemClicked(ui::CIndicatorItem* item, int itemId) override;

    // The notifying thread: posts a refill when the change concerns the page.
    void onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t reserved) override;
    void onNodeAdded(const tagPROP_ADDR_BF&) override {}
    void onNodeRemoved(const tagPROP_ADDR_BF&) override {}

    ui::LRESULT onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;

    // Fills every row from the model.
    virtual void refill() = 0;

protected:
    // The rows' text items: "Arial" 8 pt in the skin's information text colour.
    bool addTextItem(int itemId, int face, const char* text, bool wordWrap = false);
    // Whether a change (on the notifying thread) should refill the page.
    virtual bool needsRefill(const tagPROP_ADDR_BF& address) = 0;

    tagPROP_ADDR_BF m_addr;
    bool m_bInitialised = false;
};
