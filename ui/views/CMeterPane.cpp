/*
 * Shows a row of meter strips in a scrolling view, passes mouse and keys to them and brings model
 * changes to the screen. Notifications only set flags and post one message; its handler applies
 * the changes in the window's own thread and repaints. Changes to a strip's look reach only the
 * strips in sight, so scrolling, resizing and showing the pane each apply what the strips coming
 * into sight have missed. The block map is used under the pane's lock, and the poll subscription
 * ends on WM_DESTROY, ahead of the destructor.
 */
#include "ui/views/CMeterPane.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>

#include <mutex>

#include "VorUzu/model/ISubSysServices.h"
#include "document/INetworkSession.h"
#include "document/TarnixDoc.h"
#include "res/Strings.h"
#include "ui/platform/Dc.h"
#include "ui/platform/UiServices.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/views/CMeterHeader.h"

namespace ui {

namespace {
constexpr unsigned kOutOfMemory = 593;
}

CMeterPane::CMeterPane(CDocumentBase* document, QWidget* parent)
    : CScrollView(document, parent), m_toolTips(new ToolTips(*this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);  // the pane paints every pixel: nothing to erase
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    connect(horizontalBar(), &QScrollBar::valueChanged, this, [this] { noteSight(); });
    connect(verticalBar(), &QScrollBar::valueChanged, this, [this] { noteSight(); });
}

CMeterPane::~CMeterPane()
{
    // The table goes first: the strips then leave it alone rather than take their tools out of
    // it one by one (a pane of every channel holds about 750,000).
    delete m_toolTips;
    // Each strip leaves the model's change lists as it goes, taking the service's tree lock:
    // online, each of thousands of takings would queue behind the service's threads, so the
    // lock is held once for them all. The strips are taken out of the pane first: a strip is
    // made under the pane's lock and then takes the tree lock, so the two are never taken the
    // other way round.
    Blocks leaving;
    {
        const auto guard = lock();
        leaving.swap(blocks());
    }
    removeAllBlocks();
    std::unique_lock<ISubSysServices> tree;
    // Set on WM_DESTROY; if that never came with a document, the strips go without the shared
    // lock.
    if (m_pLeftServices)
        tree = std::unique_lock<ISubSysServices>(*m_pLeftServices);
    if (m_soloActiveNetwork)
        m_soloActiveNetwork->unsubscribeAll(&m_soloActive);
    // Emptied by hand because tree, declared later, would be released before leaving is destroyed,
    // and the strips would then go without the lock.
    leaving.clear();
}

CTarnixDoc* CMeterPane::getTarnixDoc() const { return dynamic_cast<CTarnixDoc*>(getDocument()); }

bool CMeterPane::isDocumentOnline()
{
    CTarnixDoc* document = getTarnixDoc();
    return document && document->isDocumentOnline();
}

void CMeterPane::onInitialUpdate()
{
    // The width is 0 until the strips are laid out.
    setScrollSizes({0, scrollHeight()});
    setWindow(handle());
    if (CTarnixDoc* document = getTarnixDoc()) {
        // The result is kept so that WM_DESTROY gives up only a subscription that was made.
        m_subscribed = document->getPollEngine().subscribe(this);
        INetworkSession& network = document->getFacade().network();
        // The test keeps a second initial update from subscribing the listener twice, and the
        // network is remembered only on success, for the destructor.
        if (!m_soloActiveNetwork && network.subscribe(&m_soloActive, makePA(PA_ROOT, I_SOLO_ACTIVE)))
            m_soloActiveNetwork = &network;
    }
    rebuild();
}

void CMeterPane::stripChanged(bool onlyItsLook)
{
    // Noted before the message: the handler clears the flags in the opposite order.
    if (!onlyItsLook)
        m_stripsChangedBeyondLook = true;
    // Only the first change since the last handling posts: a hundred changes in one burst cause
    // one message.
    if (!m_stripChangesPosted.exchange(true))
        postMessageOnce(stripWindow(), WM_APP_PROP_CHANGED);
}

void CMeterPane::CSoloActiveListener::onPropertyChanged(const tagPROP_ADDR_BF&, uint32_t)
{
    // Set before the message is posted, so that its handler is sure to find it.
    changed = true;
    m_pane.stripChanged(true);
}

// Only the horizontal extent counts, and touching edges do not: a strip from 0 to 50 is out of
// sight when the sight begins at 50.
bool CMeterPane::inSight(const IIndicatorPaneBlock& strip, Span sight)
{
    const Rect rect = strip.getRect();
    return rect.left < sight.right && rect.right > sight.left;
}

void CMeterPane::applyStripChanges()
{
    // Cleared first: a change marked while the strips are walked posts again.
    m_stripChangesPosted = false;
    const bool beyondLook = m_stripsChangedBeyondLook.exchange(false);
    // Several notifications before one handling count as one change. The strips get the running
    // count, not the flag, so a strip out of sight now can still be given the change later.
    if (m_soloActive.changed.exchange(false))
        ++m_soloActiveChanges;
    // When only looks changed, the strips out of sight are left alone until noteSight reaches
    // them.
    if (!beyondLook) {
        applyChangesInSight();
        return;
    }
    const Span span = sight();
    forEachStrip([&](CMeterStrip& strip) { strip.applyModelChanges(inSight(strip, span), m_soloActiveChanges); });
}

void CMeterPane::applyChangesInSight()
{
    const Span span = sight();
    // A hidden pane has a sight of no width, so nothing is applied.
    if (span.right <= span.left)
        return;
    const auto guard = lock();
    // The last column is inclusive here: a sight from 100 to 300 asks for 100 to 299.
    forBlocksMeeting(span.left, span.right - 1, [&](IIndicatorPaneBlock& block) {
        static_cast<CMeterStrip&>(block).applyModelChanges(inSight(block, span), m_soloActiveChanges);
    });
}

LRESULT CMeterPane::onMessage(unsigned message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        if (CTarnixDoc* document = getTarnixDoc()) {
            if (m_subscribed)
                document->getPollEngine().unsubscribe(this);
            // Kept for the destructor, which needs the tree lock but does not ask the document for
            // it.
            m_pLeftServices = &document->getFacade().network().services();
        }
        m_subscribed = false;
        return 0;
    case WM_APP_VIEW_REQUEST: {
        // The message carries ownership of the request; the unique_ptr frees it on each way out.
        std::unique_ptr<CViewRequest> request(reinterpret_cast<CViewRequest*>(wParam));
        CTarnixDoc* document = getTarnixDoc();
        if (!request || !document)
            return 0;
        // The selection goes first, so that the view changed to already finds it. A zero address
        // or a negative view leaves that part as it is.
        if (request->address.raw != 0)
            document->setSelection(request->address, true);
        if (request->view >= 0)
            document->changeView(CAppState::CAppView(request->view), request->notify);
        return 0;
    }
    case WM_USER_PANE_UPDATE:
        updateScrollSizes();
        return 0;
    case WM_APP_PROP_CHANGED:
        applyStripChanges();
        update();
        return 0;
    default:
        return CScrollView::onMessage(message, wParam, lParam);
    }
}

void CMeterPane::postViewRequest(int view, bool notify, const tagPROP_ADDR_BF& address)
{
    ui::postViewRequest(handle(), view, notify, address);
}

// Sets the strips side by side without gaps: widths 60, 60 and 80 put them at 0, 60 and 120 and
// give an extent of 200, as high as the tallest strip.
QSize CMeterPane::layOut(const std::vector<IIndicatorPaneBlock*>& strips)
{
    int x = 0;
    int height = 0;
    for (IIndicatorPaneBlock* strip : strips) {
        strip->moveTo({x, 0});
        x += strip->getWidth();
        height = std::max(height, strip->getHeight());
    }
    return {x, height};
}

// The order is that of the map's keys. The caller must hold the lock, as the pointers belong to
// the map.
std::vector<IIndicatorPaneBlock*> CMeterPane::stripsInOrder()
{
    std::vector<IIndicatorPaneBlock*> strips;
    for (auto& entry : blocks())
        strips.push_back(entry.second.get());
    return strips;
}

void CMeterPane::updateScrollSizes()
{
    QSize extent;
    {
        const auto guard = lock();
        std::vector<IIndicatorPaneBlock*> strips = stripsInOrder();
        extent = layOut(strips);
        setBlockOrder(std::move(strips));
        ++m_layoutCount;
    }
    // Done after the lock is released: a scroll bar that moves here calls noteSight, which takes
    // the lock itself.
    setScrollSizes({extent.width(), std::max(scrollHeight(), extent.height())});
    noteSight();
    update();
}

// Takes no lock itself. The cast relies on every block of this pane being a CMeterStrip.
CMeterStrip* CMeterPane::stripAt(const tagPROP_ADDR_BF& key)
{
    const auto found = blocks().find(key);
    return found == blocks().end() ? nullptr : static_cast<CMeterStrip*>(found->second.get());
}

// A linked header decides; without one both flags follow the operations lock, and without a
// document nothing is hidden.
CMeterPane::HideFlags CMeterPane::hideFlags()
{
    if (m_header)
        return {m_header->isHideSoloOn(), m_header->isHideMuteOn()};
    if (CTarnixDoc* document = getTarnixDoc())
        return {document->isOperationsLocked(), document->isOperationsLocked()};
    return {false, false};
}

void CMeterPane::applyHideFlags()
{
    const HideFlags flags = hideFlags();
    setHideSolo(flags.solo, false);
    setHideMute(flags.mute, false);
}

void CMeterPane::setHideSolo(bool hide, bool repaint)
{
    forEachStrip([hide](CMeterStrip& strip) { strip.enableSoloButtons(hide); });
    if (repaint)
        update();
}

void CMeterPane::setHideMute(bool hide, bool repaint)
{
    forEachStrip([hide](CMeterStrip& strip) { strip.enableMuteButton(hide); });
    if (repaint)
        update();
}

void CMeterPane::expandFaultWarning(bool expanded)
{
    forEachStrip([expanded](CMeterStrip& strip) {
        if (strip.hasFault() || strip.hasWarning())
            strip.setExpanded(expanded, false);
    });
    // One layout after the loop serves all strips, whose sizes may have changed.
    updateScrollSizes();
}

void CMeterPane::reportOutOfMemory()
{
    uiServices().messageBox(res::loadString(kOutOfMemory, "Out of memory! Please restart application."),
                            MB_OK | MB_ICONSTOP, this);
}

void CMeterPane::onDraw(Dc& dc)
{
    // A pane scrolled down by 50 passes -50, so the header is drawn 50 higher and stays level with
    // the strips.
    if (m_header)
        m_header->setScrollOffset(-scrollPosition().y());
    // The device context's origin is already moved by the scroll position: pane coordinates.
    paint(dc, m_paintAreas, 0, 0);
}

void CMeterPane::paintEvent(QPaintEvent* event)
{
    // Only the areas asked for are painted: a poll cycle asks for the strips that changed.
    const QPoint position = scrollPosition();
    const QSize client = clientSize();
    const QRect shown(0, 0, client.width(), client.height());
    m_paintAreas.clear();
    for (const QRect& area : event->region()) {
        const QRect part = area & shown;
        // QRect's right and bottom are the last pixels inside, Rect's lie one past them. An area
        // at x 10 with width 20 has right 29 and becomes 10 to 30; scrolled by 100, it is 110 to
        // 130 in pane coordinates.
        if (!part.isEmpty())
            m_paintAreas.push_back(Rect{part.left(), part.top(), part.right() + 1, part.bottom() + 1}.offset(position.x(),
                                                                                                      position.y()));
    }
    if (!m_paintAreas.empty())
        CScrollView::paintEvent(event);
    // The areas hold for one paint event only.
    m_paintAreas.clear();
}

void CMeterPane::noteSight()
{
    const QPoint position = scrollPosition();
    const QSize client = clientSize();
    setSight(position.x(), position.y(), client.width(), client.height());
    // Strips that have just come into sight take the changes they missed while outside.
    applyChangesInSight();
}

void CMeterPane::resizeEvent(QResizeEvent* event)
{
    CScrollView::resizeEvent(event);
    noteSight();
}

void CMeterPane::showEvent(QShowEvent* event)
{
    CScrollView::showEvent(event);
    noteSight();
}

void CMeterPane::hideEvent(QHideEvent* event)
{
    CScrollView::hideEvent(event);
    // An empty sight stops look changes from being applied while hidden; showEvent sets the real
    // one again.
    setSight(scrollPosition().x(), scrollPosition().y(), 0, 0);
}

void CMeterPane::clearFocusExcept(const tagPROP_ADDR_BF& key)
{
    const auto guard = lock();
    for (auto& entry : blocks())
        if (entry.first != key)
            entry.second->clearFocusFlags();
}

void CMeterPane::dispatchMouse(QPoint windowPoint, const MouseCall& call)
{
    const QPoint point = windowPoint + scrollPosition();
    std::optional<tagPROP_ADDR_BF> handledBy;
    {
        const auto guard = lock();
        // Strips with a focused item are asked first, so a button being pressed still gets the
        // moves and the release when the mouse is over another strip. If none of them takes the
        // call, all strips are asked in key order, and the first taker ends the search.
        for (bool focusedOnly : {true, false}) {
            for (auto& entry : blocks()) {
                if (focusedOnly && !entry.second->anyItemFocused())
                    continue;
                if (call(*entry.second, point)) {
                    handledBy = entry.first;
                    break;
                }
            }
            if (handledBy)
                break;
        }
    }
    if (!handledBy)
        return;
    // The key was copied out, so this can run after the lock is released and take it again itself.
    clearFocusExcept(*handledBy);
    update();
}

void CMeterPane::dispatchButton(QMouseEvent* event, ButtonCall left, ButtonCall right)
{
    // Buttons other than left and right give a null call and are dropped.
    const ButtonCall call = event->button() == Qt::LeftButton    ? left
                            : event->button() == Qt::RightButton ? right
                                                                 : nullptr;
    if (call)
        dispatchMouse(event->position().toPoint(),
                      [call](IIndicatorPaneBlock& strip, QPoint p) { return (strip.*call)(0, p); });
}

void CMeterPane::mousePressEvent(QMouseEvent* event)
{
    dispatchButton(event, &IIndicatorPaneBlock::onLButtonDown, &IIndicatorPaneBlock::onRButtonDown);
}

void CMeterPane::mouseReleaseEvent(QMouseEvent* event)
{
    dispatchButton(event, &IIndicatorPaneBlock::onLButtonUp, &IIndicatorPaneBlock::onRButtonUp);
}

void CMeterPane::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dispatchMouse(event->position().toPoint(),
                      [](IIndicatorPaneBlock& strip, QPoint p) { return strip.onLButtonDblClk(0, p); });
}

void CMeterPane::mouseMoveEvent(QMouseEvent* event)
{
    dispatchMouse(event->position().toPoint(),
                  [](IIndicatorPaneBlock& strip, QPoint p) { return strip.onMouseMove(0, p); });
}

void CMeterPane::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    {
        const auto guard = lock();
        for (auto& entry : blocks())
            handled = entry.second->onKeyDown(static_cast<unsigned>(event->key()), 1, 0) || handled;
    }
    if (handled)
        update();
    else
        CScrollView::keyPressEvent(event);
}

void CMeterPane::keyReleaseEvent(QKeyEvent* event)
{
    bool handled = false;
    {
        const auto guard = lock();
        for (auto& entry : blocks())
            handled = entry.second->onKeyUp(static_cast<unsigned>(event->key()), 1, 0) || handled;
    }
    if (handled)
        update();
    else
        CScrollView::keyReleaseEvent(event);
}

} // namespace ui
