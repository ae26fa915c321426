#pragma once
// The power view (application view 3): the power-group list above the device list in one
// splitter; the device list shows the devices of the group chosen above.
#include "document/IView.h"
#include "ui/platform/CFormView.h"

class CDeviceListView;
class CPwrGrpListView;
class CTarnixDoc;

namespace ui {
class CFixedSplitter;
}

class CPowerView : public ui::CFormView, public IView {
public:
    static constexpr unsigned TEMPLATE_ID = 360;
    // The splitter's bar between the two lists.
    static constexpr int SPLITTER_BAR = 7;
    // The height of one menu bar line, by which the upper pane is measured.
    static constexpr int MENU_BAR_HEIGHT = 19;

    CPowerView(CDocumentBase* document, QWidget* parent = nullptr);
    ~CPowerView() override;

    // Brings both lists up to date with the document, the device list first.
    void onInitialUpdate() override;
    void onViewChange(IView*, int, const tagPROP_ADDR_BF&) override {}

    CPwrGrpListView* groupList() const { return m_pGroupList; }
    CDeviceListView* deviceList() const { return m_pDeviceList; }
    ui::CFixedSplitter* splitter() const { return m_pSplitter; }
    // The pane whose commands run now: the one with the keyboard focus, else the device list.
    ui::CmdTarget* activeCommandTarget() const;

    ui::LRESULT onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    void destroySplitter();

    CTarnixDoc* m_pDoc;
    ui::CFixedSplitter* m_pSplitter = nullptr;
    CPwrGrpListView* m_pGroupList = nullptr;
    CDeviceListView* m_pDeviceList = nullptr;
    CViewRegistration m_registration{this};
};
