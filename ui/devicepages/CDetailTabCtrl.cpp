#include "ui/devicepages/CDetailTabCtrl.h"

#include <algorithm>

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollArea>

#include "document/TarnixDoc.h"
#include "ui/devicepages/IUITab.h"
#include "ui/platform/Dc.h"
#include "ui/platform/GdiFont.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/views/CDeviceView.h"

namespace {

constexpr int kBackgroundColour = 1003;  // "DevViewBckndCol": strip and outline corners
constexpr int kForegroundColour = 1004;  // "DevViewFgCol": tab faces and outlines
constexpr int kTextColour = 1005;        // "DevViewTextCol": captions
const ui::GdiFont kCaptionFont{13, 0, 400, false, false, "Tahoma"};

ui::COLORREF skinColour(int id) { return ui::getBitmapPool()->getColor(id); }

QWidget* windowOf(IUITab* page) { return dynamic_cast<QWidget*>(page); }

} // namespace

CDetailTabCtrl::CDetailTabCtrl() { hide(); }

CDetailTabCtrl::~CDetailTabCtrl()
{
    // The owner calls destroyPages first; should it not have, the pages still leave their
    // subscriptions as their windows go.
    removeAllPages();
}

void CDetailTabCtrl::getPageSize(int& cx, int& cy)
{
    cx = m_maxPageWidth;
    cy = m_maxPageHeight;
}

CTarnixDoc* CDetailTabCtrl::getDocument() const
{
    return m_pOwnerView ? m_pOwnerView->getTarnixDoc() : nullptr;
}

IUITab* CDetailTabCtrl::getPage(int index) const
{
    return index >= 0 && index < getPageCount() ? m_pages[index] : nullptr;
}

tagPROP_ADDR_BF CDetailTabCtrl::getPageAddr(int index) const
{
    return index >= 0 && index < getPageCount() ? m_pageAddrs[index] : PA_NONE;
}

bool CDetailTabCtrl::attachToPlaceholder(QWidget* placeholder, CDeviceView* owner)
{
    if (!placeholder || m_placeholder || isDestroyed())
        return false;
    m_placeholder = placeholder;
    m_pOwnerView = owner;
    setParent(placeholder);
    setGeometry(0, 0, placeholder->width(), placeholder->height());
    show();
    return true;
}

void CDetailTabCtrl::releasePlaceholder()
{
    if (!m_placeholder)
        return;
    destroyWindow();
    setParent(nullptr);
    m_placeholder = nullptr;
}

bool CDetailTabCtrl::insertTab(const std::string& caption, QWidget* pageWindow, int index)
{
    if (index == -1)
        index = m_nTabs++;
    insertItem(index, caption);
    addControlToPage(pageWindow, index);
    if (pageWindow) {
        pageWindow->move(0, kStripHeight);
        m_maxPageWidth = std::max(m_maxPageWidth, pageWindow->width());
        m_maxPageHeight = std::max(m_maxPageHeight, pageWindow->height() + kStripHeight);
    }
    m_drawItems.resize(m_nTabs);
    return true;
}

void CDetailTabCtrl::removeTab(int index)
{
    QWidget* window = getPageWindow(index);
    if (!window)
        return;
    removeControlFromPage(window, index);
    deleteItem(index);
    if (index < static_cast<int>(m_drawItems.size()))
        m_drawItems.erase(m_drawItems.begin() + index);
    --m_nTabs;
}

void CDetailTabCtrl::appendPage(IUITab* page, const tagPROP_ADDR_BF& address, const std::string& caption)
{
    m_pages.push_back(page);
    m_pageAddrs.push_back(address);
    insertTab(caption, windowOf(page), -1);
}

void CDetailTabCtrl::removePage(int index)
{
    IUITab* page = getPage(index);
    if (!page)
        return;
    removeTab(index);
    if (auto* window = dynamic_cast<ui::Wnd*>(page))
        window->destroyWindow();
    m_pages.erase(m_pages.begin() + index);
    m_pageAddrs.erase(m_pageAddrs.begin() + index);
    delete page;
    // A page removed in front of the one shown moves the shown one's index down.
    if (m_curPage >= getPageCount())
        m_curPage = -1;
}

void CDetailTabCtrl::removeAllPages()
{
    while (!m_pages.empty())
        removePage(0);
}

void CDetailTabCtrl::setCurSel(int page)
{
    // The page just shown is being announced: the selection it announces comes back through
    // the device view as a selection of this node, which may name another tab of the same node
    // ("Device Info" announces the device, and the device alone opens on its switches). It is
    // the shown page's own selection: the tab chosen stays, whole.
    if (m_bAnnouncing)
        return;
    CSTabCtrl::setCurSel(page);
}

void CDetailTabCtrl::onPageChanged(int index)
{
    if (index == m_curPage)
        return;
    m_curPage = index;
    // The change is complete, page and size, before anyone hears of it: nothing of it is left
    // to do once the announcement has run.
    sizeToPage(index);
    const QScopedValueRollback announcing(m_bAnnouncing, true);
    onPageShown(index);
}

void CDetailTabCtrl::sizeToPage(int index)
{
    QWidget* page = getPageWindow(index);
    if (!page)
        return;
    // Never narrower than the tab strip: every tab stays within reach.
    const int stripWidth = getItemCount() > 0 ? getItemRect(getItemCount() - 1).right + 4 : 0;
    resize(std::max(page->width(), stripWidth), page->height() + kStripHeight);
    if (m_placeholder) {
        m_placeholder->resize(size());
        if (QWidget* view = m_placeholder->parentWidget())
            view->update();
    }
}

void CDetailTabCtrl::keyPressEvent(QKeyEvent* event)
{
    const int before = getSelectedItem();
    CSTabCtrl::keyPressEvent(event);
    if (getSelectedItem() != before)
        scrollTabIntoSight(getSelectedItem());
}

void CDetailTabCtrl::scrollTabIntoSight(int index)
{
    // A strip wider than the view is reached by scrolling the view: a tab chosen with the arrow
    // keys must not stay out of sight. Only the user's choice scrolls: pages shown while the view
    // is still being laid out would scroll against a viewport not yet at its size.
    QScrollArea* area = m_pOwnerView ? m_pOwnerView->getDetailArea() : nullptr;
    if (!area || !area->widget() || index < 0 || index >= getItemCount()
        || !area->widget()->isAncestorOf(this))
        return;
    const QRect tab = getItemRect(index).toQRect();
    const QPoint centre = mapTo(area->widget(), tab.center());
    // Room for the outline drawn just outside the tab's face.
    constexpr int kOutline = 2;
    area->ensureVisible(centre.x(), centre.y(), tab.width() / 2 + kOutline, tab.height() / 2 + kOutline);
}

void CDetailTabCtrl::onPageShown(int /*index*/) {}

void CDetailTabCtrl::eraseBackground(ui::Dc& dc)
{
    dc.fillSolidRect({0, 0, width(), kStripHeight}, skinColour(kBackgroundColour));
}

void CDetailTabCtrl::drawItem(ui::Dc& dc, const ui::TabDrawItem& item)
{
    if (item.itemId >= 0 && item.itemId < static_cast<int>(m_drawItems.size()))
        m_drawItems[item.itemId] = item;
    ui::Rect face = item.rcItem;
    face.bottom += 2;
    dc.fillSolidRect(face, skinColour(kForegroundColour));
    dc.selectFont(kCaptionFont);
    dc.setTextColor(skinColour(kTextColour));
    dc.setBkMode(ui::TRANSPARENT);
    dc.setTextAlign(ui::TA_LEFT | ui::TA_TOP);
    const int dx = item.selected ? 5 : 2;
    const int dy = item.selected ? 4 : 2;
    dc.textOut(item.rcItem.left + dx, item.rcItem.top + dy, getItemText(item.itemId).substr(0, 64));
}

void CDetailTabCtrl::paint(ui::Dc& dc)
{
    CSTabCtrl::paint(dc);
    drawOutlines(dc);
}

void CDetailTabCtrl::drawOutlines(ui::Dc& dc)
{
    const ui::COLORREF corner = skinColour(kBackgroundColour);
    dc.selectPen(ui::PS_SOLID, 1, skinColour(kForegroundColour));
    const int count = static_cast<int>(m_drawItems.size());
    const auto selected = [this](int j) { return j == getSelectedItem(); };
    for (int j = 0; j < count; ++j) {
        const ui::Rect& r = m_drawItems[j].rcItem;
        const int x = r.left, y = r.top, right = r.right, b = r.bottom;
        if (selected(j)) {
            dc.moveTo(x + 1, b - 3);
            dc.lineTo(x + 1, y + 1);
            dc.moveTo(x + 2, y + 1);
            dc.lineTo(right - 2, y + 1);
            for (const auto& [px, py] : {std::pair{x, y + 1}, {x, y}, {x + 1, y}, {right - 1, y + 1}, {right - 1, y},
                                         {right - 2, y}})
                dc.setPixel(px, py, corner);
            continue;
        }
        if (j == 0 || !selected(j - 1)) {
            dc.moveTo(x - 1, b + 1);
            dc.lineTo(x - 1, y + 1);
            for (const auto& [px, py] : {std::pair{x - 2, y + 1}, {x - 2, y}, {x - 1, y}})
                dc.setPixel(px, py, corner);
        }
        dc.moveTo(x, y + 1);
        dc.lineTo(right, y + 1);
        if (j == count - 1 || !selected(j + 1))
            for (const auto& [px, py] : {std::pair{right + 1, y + 1}, {right + 1, y}, {right, y}})
                dc.setPixel(px, py, corner);
    }
}
