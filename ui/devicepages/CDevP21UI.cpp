/*
 * Builds a bridge's two tabs inside a placeholder. Once the placeholder is attached, each failure
 * in create() ends in destroyPages(), which removes what was appended and gives the placeholder
 * back. Polling is paused while pages are made or removed.
 */
#include "ui/devicepages/CDevP21UI.h"

#include "VorUzu/model/CfgBridgeInfo.h"
#include "document/TarnixDoc.h"
#include "res/Strings.h"
#include "ui/devicepages/CUIP21.h"
#include "ui/devicepages/CUIP21Ctrl.h"
#include "document/PollPause.h"
#include "ui/views/CDeviceView.h"

bool CDevP21UI::create(const tagPROP_ADDR_BF& address, QWidget* placeholder, CDeviceView* owner)
{
    if (!attachToPlaceholder(placeholder, owner))
        return false;
    setPadding(10, 3);
    m_devAddr = address;
    CTarnixDoc* document = getDocument();
    if (!document) {
        destroyPages();
        return false;
    }
    CCfgBridgeInfo info;
    document->getFacade().getBridgeInfo(info, m_devAddr);
    CSTLString label;
    document->getFacade().getProperty(makePA(m_devAddr, I_CANVAS_LABEL), label);
    if (owner)
        owner->setHeaderTexts(info.m_strModel.c_str(), label.c_str());
    // Pages take their poll subscriptions as they are made.
    CPollPause pause(document);
    if (!createPage(new CUIP21, res::IDS_RBX_24E_INFO) || !createPage(new CUIP21Ctrl, res::IDS_RBX_24E_CONTROL)) {
        destroyPages();
        return false;
    }
    setCurSel(kInfoTab);
    setFocus();
    return true;
}

bool CDevP21UI::createPage(IUITab* page, unsigned captionId)
{
    if (!page->create(m_devAddr, this)) {
        // A page that failed was not appended yet, so removeAllPages() would miss it and it is
        // deleted here.
        delete page;
        return false;
    }
    appendPage(page, m_devAddr, res::loadString(captionId));
    return true;
}

void CDevP21UI::destroyPages()
{
    {
        CPollPause pause(getDocument());
        removeAllPages();
    }
    // Polling resumes first: the pause ended with the scope above.
    releasePlaceholder();
}

// Tab 0 is the info page, so channel 0 selects tab 1.
void CDevP21UI::selectChannel(int channel) { setCurSel(channel + 1); }
