#pragma once
// What the device and the bridge detail tab controls share: the place they take in the device
// view (the view's tab placeholder, given back when the pages go), their pages in tab order with
// the address each shows, the skinned tab strip, and sizing to the page on show.
#include <string>
#include <vector>

#include <QPointer>

#include "VorUzu/model/PropAddr.h"
#include "ui/views/IDevUI.h"
#include "ui/toolkit/CSTabCtrl.h"

class CTarnixDoc;
class IUITab;

class CDetailTabCtrl : public ui::CSTabCtrl, public IDevUI {
public:
    // The tab strip's height: pages sit below it.
    static constexpr int kStripHeight = 20;

    CDetailTabCtrl();
    ~CDetailTabCtrl() override;

    void getPageSize(int& cx, int& cy) override;
    // Refused while a page change is being announced (see onPageChanged).
    void setCurSel(int page) override;

    // The document of the view that hosts the tab control; none before create.
    CTarnixDoc* getDocument() const;
    CDeviceView* getOwnerView() const { return m_pOwnerView; }
    int getPageCount() const { return static_cast<int>(m_pages.size()); }
    IUITab* getPage(int index) const;
    tagPROP_ADDR_BF getPageAddr(int index) const;

protected:
    // Takes the placeholder's place (as a child filling it); false without one or when placed
    // already.
    bool attachToPlaceholder(QWidget* placeholder, CDeviceView* owner);
    // Gives the placeholder back: the tab control has no window any more.
    void releasePlaceholder();

    // Appends the page (created already) with its address under the caption.
    void appendPage(IUITab* page, const tagPROP_ADDR_BF& address, const std::string& caption);
    // Removes the tab, destroys the page's window and deletes the page.
    void removePage(int index);
    // Every page, from the first.
    void removeAllPages();

    // Resizes to the page shown and repaints the view around it, then announces the page
    // (onPageShown).
    void onPageChanged(int index) override;
    // What a derived control does once its page has been sized (the device tab control moves
    // the document's selection).
    virtual void onPageShown(int index);

    // The arrow keys choose the next tab, and the view scrolls it into sight.
    void keyPressEvent(QKeyEvent* event) override;
    void eraseBackground(ui::Dc& dc) override;
    void drawItem(ui::Dc& dc, const ui::TabDrawItem& item) override;
    void paint(ui::Dc& dc) override;

    tagPROP_ADDR_BF m_devAddr;
    int m_curPage = -1;

private:
    bool insertTab(const std::string& caption, QWidget* pageWindow, int index);
    void removeTab(int index);
    // The tab control and the placeholder take the page's size (the strip's width at least).
    void sizeToPage(int index);
    // Scrolls the device view so that the tab is wholly in sight.
    void scrollTabIntoSight(int index);
    void drawOutlines(ui::Dc& dc);

    CDeviceView* m_pOwnerView = nullptr;
    QPointer<QWidget> m_placeholder;
    int m_nTabs = 0;
    std::vector<IUITab*> m_pages;
    std::vector<tagPROP_ADDR_BF> m_pageAddrs;
    std::vector<ui::TabDrawItem> m_drawItems;
    int m_maxPageWidth = 0;
    int m_maxPageHeight = 0;
    // onPageShown is running: a page change it sets off is the announced page's own echo.
    bool m_bAnnouncing = false;
};
