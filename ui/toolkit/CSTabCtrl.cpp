/*
 * Draws a strip of equally wide tabs and switches the controls filed under them. Clicks and arrow
 * keys go through setCurSel, which marks the tab and has changeSelection hide the old page's
 * controls and show the new one's. m_pageControls lists the controls of a page, while
 * m_pageWindows records one window per page for lookup and for the smallest size. Both hold
 * guarded pointers, so a control destroyed elsewhere reads as null and is passed over.
 */
#include "ui/toolkit/CSTabCtrl.h"

#include <algorithm>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/platform/Dc.h"
#include "ui/platform/GdiFont.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/SysColors.h"

namespace ui {

namespace {

// Starts the search for the smallest page in getMinPageSize, and is what the caller gets for both
// sizes when no page has a living window.
constexpr int kNoPageSize = 99999999;
// The captions are measured in the font the tabs are drawn in.
const GdiFont kCaptionFont{13, 0, 400, false, false, "Tahoma"};
// The unselected tabs sit below the top of the strip; the selected one reaches up to it and
// two pixels out on either side.
constexpr int kStripLeft = 2;
constexpr int kTabTop = 2;
constexpr int kSelectedGrowth = 2;

} // namespace

CSTabCtrl::CSTabCtrl(QWidget* parent) : QWidget(parent), Wnd(this)
{
    setFocusPolicy(Qt::StrongFocus);
}

CSTabCtrl::~CSTabCtrl() = default;

int CSTabCtrl::insertItem(int index, const std::string& caption)
{
    if (index < 0 || index > getItemCount())
        return -1;
    m_captions.insert(m_captions.begin() + index, caption);
    // The first tab is marked at once, but its page is shown only by setCurSel. A tab put in at or
    // before the marked one moves the mark along: with 1 marked, inserting at 0 makes it 2.
    if (m_selectedItem < 0)
        m_selectedItem = 0;
    else if (index <= m_selectedItem && getItemCount() > 1)
        ++m_selectedItem;
    update();
    return index;
}

bool CSTabCtrl::deleteItem(int index)
{
    if (index < 0 || index >= getItemCount())
        return false;
    m_captions.erase(m_captions.begin() + index);
    if (m_captions.empty())
        m_selectedItem = -1;
    else if (index < m_selectedItem || m_selectedItem >= getItemCount())
        --m_selectedItem;
    update();
    return true;
}

std::string CSTabCtrl::getItemText(int index) const
{
    return index >= 0 && index < getItemCount() ? m_captions[index] : std::string();
}

void CSTabCtrl::setPadding(int horizontal, int vertical)
{
    m_padX = std::max(0, horizontal);
    m_padY = std::max(0, vertical);
    update();
}

int CSTabCtrl::tabWidth() const
{
    const QFontMetrics metrics(toQFont(kCaptionFont));
    int widest = 0;
    for (const std::string& caption : m_captions)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(caption)));
    // All tabs take the width of the widest caption: 40 pixels with a padding of 6 make 52.
    return widest + 2 * m_padX;
}

Rect CSTabCtrl::getItemRect(int index) const
{
    if (index < 0 || index >= getItemCount())
        return {};
    const int width = tabWidth();
    // With tabs 52 wide, tab 1 runs from 54 to 106. Marked, it runs from 52 to 108 and starts at
    // the top of the strip.
    const Rect tab{kStripLeft + index * width, kTabTop, kStripLeft + (index + 1) * width, kStripHeight};
    if (index != m_selectedItem)
        return tab;
    return {tab.left - kSelectedGrowth, 0, tab.right + kSelectedGrowth, kStripHeight};
}

bool CSTabCtrl::addControlToPage(QWidget* control, int page)
{
    if (!control || page < 0 || page >= getItemCount())
        return false;
    m_pageControls[page].push_back(control);
    // A new control stays hidden until its page is selected, even when it joins the page now
    // showing.
    control->hide();
    // A window added at a tab in front of recorded ones pushes them one tab on.
    std::map<int, QPointer<QWidget>> moved;
    // A second map is filled because raising the numbers in place would overwrite entries not yet
    // moved, such as 0 landing on 1.
    for (auto& [index, window] : m_pageWindows)
        moved[index >= page ? index + 1 : index] = window;
    moved[page] = control;
    m_pageWindows = std::move(moved);
    return true;
}

bool CSTabCtrl::removeControlFromPage(QWidget* control, int page)
{
    const auto controls = m_pageControls.find(page);
    if (controls == m_pageControls.end())
        return false;
    std::erase(controls->second, control);
    if (controls->second.empty())
        m_pageControls.erase(controls);
    auto entry = m_pageWindows.find(page);
    // Windows added in front may have shifted this control's record to another number, so it is
    // then looked up by the control itself.
    if (entry == m_pageWindows.end())
        entry = std::find_if(m_pageWindows.begin(), m_pageWindows.end(),
                             [control](const auto& recorded) { return recorded.second == control; });
    if (entry == m_pageWindows.end())
        return false;
    const int removed = entry->first;
    m_pageWindows.erase(entry);
    std::map<int, QPointer<QWidget>> moved;
    // Closes the gap: with 0, 1 and 2 recorded, removing 1 turns 2 into 1.
    for (auto& [index, window] : m_pageWindows)
        moved[index > removed ? index - 1 : index] = window;
    m_pageWindows = std::move(moved);
    return true;
}

void CSTabCtrl::setCurSel(int page)
{
    if (page < 0 || page >= getItemCount())
        return;
    m_selectedItem = page;
    update();
    // Selecting the current page again runs the whole change as well, which brings up controls
    // added to it since.
    changeSelection(page);
}

void CSTabCtrl::onPageChanged(int /*page*/) {}

void CSTabCtrl::changeSelection(int page)
{
    // The page to hide comes from m_curPage, because setCurSel has already overwritten
    // m_selectedItem.
    const int previous = m_curPage;
    if (const auto shown = m_pageControls.find(previous); shown != m_pageControls.end())
        for (const QPointer<QWidget>& control : shown->second)
            if (control) {
                // The message goes out before the visibility changes, so the receiver handles it
                // while the control is still as it was.
                notifyShown(control, false, previous);
                control->hide();
            }
    if (const auto next = m_pageControls.find(page); next != m_pageControls.end())
        for (const QPointer<QWidget>& control : next->second)
            if (control) {
                notifyShown(control, true, page);
                control->show();
            }
    m_curPage = page;
    onPageChanged(page);
}

void CSTabCtrl::notifyShown(QWidget* control, bool shown, int page)
{
    // A receiver that is missing or is not a Wnd is told nothing, and the switch goes on without
    // it.
    QWidget* receiver = m_notifyParent ? control->parentWidget() : control;
    if (auto* window = dynamic_cast<Wnd*>(receiver))
        sendMessage(window->handle(), WM_USER_PAGE_SHOW, shown ? 1 : 0, page);
}

QWidget* CSTabCtrl::getPageWindow(int page) const
{
    const auto entry = m_pageWindows.find(page);
    // Null means either that no window is recorded for the page or that the recorded one has been
    // destroyed.
    return entry == m_pageWindows.end() ? nullptr : entry->second.data();
}

void CSTabCtrl::getMinPageSize(int& width, int& height) const
{
    width = kNoPageSize;
    height = kNoPageSize;
    for (const auto& [index, window] : m_pageWindows)
        if (window) {
            width = std::min(width, window->width());
            height = std::min(height, window->height());
        }
}

LRESULT CSTabCtrl::onMessage(unsigned message, WPARAM wParam, LPARAM lParam)
{
    // Only the records are dropped, the controls themselves are not deleted, and the message does
    // not go on to Wnd.
    if (message == WM_DESTROY) {
        forgetPages();
        return 0;
    }
    return Wnd::onMessage(message, wParam, lParam);
}

void CSTabCtrl::forgetPages()
{
    m_pageControls.clear();
    m_pageWindows.clear();
}

void CSTabCtrl::eraseBackground(Dc& dc) { dc.fillSolidRect({0, 0, width(), height()}, GetSysColor(COLOR_BTNFACE)); }

void CSTabCtrl::drawItem(Dc& dc, const TabDrawItem& item)
{
    dc.selectPen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    dc.selectBrush(GetSysColor(item.selected ? COLOR_WINDOW : COLOR_BTNFACE));
    dc.rectangle(item.rcItem);
    dc.selectFont(kCaptionFont);
    dc.setBkMode(TRANSPARENT);
    dc.setTextColor(GetSysColor(COLOR_BTNTEXT));
    // The caption is placed from the tab's corner, so on the marked tab it sits two pixels further
    // left and up.
    dc.textOut(item.rcItem.left + m_padX, item.rcItem.top + m_padY, QString::fromStdString(getItemText(item.itemId)));
}

void CSTabCtrl::paint(Dc& dc)
{
    eraseBackground(dc);
    for (int index = 0; index < getItemCount(); ++index)
        drawItem(dc, {index, getItemRect(index), index == m_selectedItem});
}

void CSTabCtrl::paintEvent(QPaintEvent* /*event*/)
{
    Dc dc(this);
    paint(dc);
}

void CSTabCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    for (int index = 0; index < getItemCount(); ++index)
        if (getItemRect(index).contains(point.x(), point.y())) {
            if (index != m_selectedItem)
                setCurSel(index);
            return;
        }
    QWidget::mousePressEvent(event);
}

void CSTabCtrl::keyPressEvent(QKeyEvent* event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    const int next = m_selectedItem + step;
    // The selection does not wrap: Left on the first tab and Right on the last go to the base
    // class, as do other keys.
    if (step != 0 && next >= 0 && next < getItemCount())
        setCurSel(next);
    else
        QWidget::keyPressEvent(event);
}

void CSTabCtrl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    // Qt hands the enabled state down to child widgets only, and a page's control need not be a
    // child of the strip. Controls of hidden pages are set too, so they are right when shown.
    for (auto& [page, controls] : m_pageControls)
        for (const QPointer<QWidget>& control : controls)
            if (control)
                control->setEnabled(isEnabled());
}

} // namespace ui
