#pragma once
// The common body of the skinned detail pages: a dialog on the blank detail template whose
// whole surface is its item block, painted double-buffered, with mouse input handed to the
// block, Enter and Escape ignored, the Back item (id 1) returning the main window to the view
// shown before the details, the item builders the pages share, and the page's subscriptions on
// its document, given back when its window goes.
#include <memory>
#include <string>

#include "VorUzu/model/PropAddr.h"
#include "ui/devicepages/CDevIndicatorBlock.h"
#include "ui/devicepages/IUITab.h"
#include "ui/devicepages/PageSubscriptions.h"
#include "ui/platform/CDialog.h"
#include "ui/platform/Colorref.h"

class CTarnixDoc;

namespace ui {
class CButtonIndicatorBlock;
class CTextIndicatorBlock;
class CUpDnIndicator;
class Dc;
}

class CDetailPage : public ui::CDialog, public IUITab {
public:
    static constexpr int kBackItem = 1;

    CDetailPage();

    CDevIndicatorBlock* getBlock() const { return m_pBlock.get(); }
    // The item of an id as its kind; none when absent or of another kind.
    template <typename Item>
    Item* itemAs(int itemId) const
    {
        return dynamic_cast<Item*>(m_pBlock ? m_pBlock->getItem(itemId) : nullptr);
    }

protected:
    // Keeps the tab control (before the page subscribes anywhere: notifications read it).
    void bindParent(IDevUI* parent) { m_pParent = parent; }
    // Makes the window in the tab control kept; false without a window, and then the
    // subscriptions taken so far are given back.
    bool createWindow();
    // What the page subscribed to on its document; given back when the window goes.
    CPageSubscriptions& subscriptions() { return m_subscriptions; }
    CTarnixDoc* document() const;
    IDevUI* parentUI() const { return m_pParent; }
    // Back to the main view shown before the device details.
    void goBack();
    // The block's background, the block at the window's origin; false when the skin lacks it.
    bool setBackground(int face);
    // The window takes the block's size.
    void sizeToBlock();

    // Builders; false when the item could not be made.
    bool addButton(int itemId, int off, int on, int disabledOff, int disabledOn, bool latching);
    bool addText(int itemId, int face, const char* text, int points, ui::COLORREF colour, bool wordWrap = false);
    bool addLed(int itemId, int unlit, int lit);
    bool addIcon(int itemId, int face);
    bool addStepper(int itemId, int textFace, int up, int upSelected, int upDisabled, int down, int downSelected,
                    int downDisabled, int points, ui::COLORREF colour);

    void setItemText(int itemId, const std::string& text);
    void setItemHidden(int itemId, bool hidden);

    // After the block was painted (the channel page lets its meter fall here).
    virtual void afterPaint() {}

    ui::LRESULT onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;
    void onOK() override {}
    void onCancel() override {}
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    // Posts from other threads go to the handle taken at construction: a page being destroyed
    // retires its handle, and the posts are dropped.
    const ui::WndHandle m_selfHandle = handle();

private:
    std::unique_ptr<CDevIndicatorBlock> m_pBlock;
    IDevUI* m_pParent = nullptr;
    CPageSubscriptions m_subscriptions;
};
