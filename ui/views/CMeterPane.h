#pragma once
// What the channel and the group meter panes share: a scrolling view of strips side by side
// (a block pane), painted through the pane, fed by the poll engine, with the strips' clicks,
// model changes and view requests served on the user-interface thread.
//
// Threads: the poll thread calls onPollData and onPollCycle; they take the pane's lock, change
// item state and post. Everything else runs on the user-interface thread, and every touch of a
// strip happens under the pane's lock. Strips never take that lock on a model thread: they mark
// their changes and the pane posts itself WM_APP_PROP_CHANGED, then lets them take up their
// changes here; the strips out of sight may keep what only their look shows until they come
// into sight. The span of the surface in sight is kept by the user-interface thread for the
// poll thread, which may spare the strips out of sight.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include <QPointer>

#include "VorUzu/model/IUcaChangeNotify.h"
#include "document/IView.h"
#include "ui/platform/CScrollView.h"
#include "ui/platform/ToolTips.h"
#include "ui/toolkit/CBlockPane.h"
#include "ui/toolkit/CMeterStrip.h"
#include "ui/toolkit/IStripHost.h"

class CTarnixDoc;
class INetworkSession;
class ISubSysServices;

namespace ui {

class CMeterHeader;

class CMeterPane : public CScrollView, public CBlockPane, public IView, public IStripHost {
public:
    explicit CMeterPane(CDocumentBase* document, QWidget* parent = nullptr);
    ~CMeterPane() override;

    CTarnixDoc* getTarnixDoc() const;

    // Subscribes to the document's poll engine (which must be stopped) and rebuilds.
    void onInitialUpdate() override;
    LRESULT onMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;

    // IStripHost
    WndHandle stripWindow() const override { return handle(); }
    bool isDocumentOnline() override;
    void stripChanged(bool onlyItsLook) override;

    // Posts a request that the document select the address (when not 0) and show the view.
    void postViewRequest(int view, bool notify, const tagPROP_ADDR_BF& address);
    // Lays the strips out left to right and sets the scroll sizes.
    void updateScrollSizes();
    // True disables the buttons of every strip (the header's hide flags).
    void setHideSolo(bool hide, bool repaint);
    void setHideMute(bool hide, bool repaint);
    // Expands or collapses the strips with faults or warnings.
    void expandFaultWarning(bool expanded);

protected:
    // Notes the part in sight from the scroll position and the window's size: after a scroll,
    // a resize, or new scroll sizes (a scroll bar that came or went changes it).
    void noteSight();
    // Counts the strips' additions and layouts: a strip that came or moved changes it (under
    // the lock).
    uint64_t layoutCount() const { return m_layoutCount; }

    // The strips again from the model; under no lock.
    virtual void rebuild() = 0;
    // The strips in the order they show, left to right (under the lock); the base takes the
    // address order.
    virtual std::vector<IIndicatorPaneBlock*> stripsInOrder();
    // The strip that handled a click ends the focus of every other strip; the base clears the
    // focus of the strips of this pane.
    virtual void clearFocusExcept(const tagPROP_ADDR_BF& key);
    // Height of the scroll surface.
    virtual int scrollHeight() const = 0;
    // Adds the strip that make returns (with its items built) under the key, with its tool
    // tips; false, and the user told, when make returns none or memory ran out.
    template <typename Make>
    bool addStrip(const tagPROP_ADDR_BF& key, Make make);
    // The strip under the key; null when none.
    CMeterStrip* stripAt(const tagPROP_ADDR_BF& key);
    // Calls action with every strip, under the lock.
    template <typename Action>
    void forEachStrip(Action action);
    // The header at the left, whose hide flags the strips take and which scrolls with them.
    void attachHeader(CMeterHeader* header) { m_header = header; }
    CMeterHeader* header() const { return m_header; }
    // Whether the strips' solo and mute buttons are disabled: the header's hide flags, or
    // without a header the operations lock.
    struct HideFlags {
        bool solo;
        bool mute;
    };
    HideFlags hideFlags();
    void applyHideFlags();

    void onDraw(Dc& dc) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    using MouseCall = std::function<bool(IIndicatorPaneBlock&, QPoint)>;
    // Asks the strips holding the focus first, then all, in address order; the first that
    // handles the event ends the search.
    void dispatchMouse(QPoint windowPoint, const MouseCall& call);
    // A press or release of the left or the right button; other buttons pass by.
    using ButtonCall = bool (IIndicatorPaneBlock::*)(unsigned flags, QPoint point);
    void dispatchButton(QMouseEvent* event, ButtonCall left, ButtonCall right);
    // A strip could not be made: the user is told.
    void reportOutOfMemory();
    // Lets the strips take up their model changes: those in sight all of them, those out of
    // sight what more than their look shows (and only when there is such a change).
    void applyStripChanges();
    // The strips in sight take up their changes, those they kept out of sight among them.
    void applyChangesInSight();
    // Whether the strip meets the span in sight.
    static bool inSight(const IIndicatorPaneBlock& strip, Span sight);
    // Lays the strips out from x = 0 in the given order; their total width and the height of
    // the tallest. The scroll surface is at least that tall, so that the signs of an expanded
    // strip can be scrolled to when the strip is taller than its row.
    QSize layOut(const std::vector<IIndicatorPaneBlock*>& strips);


    QPointer<ToolTips> m_toolTips;
    CMeterHeader* m_header = nullptr;
    // The areas of the paint in progress, in surface coordinates (user-interface thread).
    std::vector<Rect> m_paintAreas;
    uint64_t m_layoutCount = 0;
    bool m_subscribed = false;
    // The network service the strips leave when the pane goes, noted while the pane ends whole.
    ISubSysServices* m_pLeftServices = nullptr;
    // WM_APP_PROP_CHANGED is on its way for the strips' changes, and whether a change among
    // them shows in more than a strip's look (any thread).
    std::atomic<bool> m_stripChangesPosted{false};
    std::atomic<bool> m_stripsChangedBeyondLook{false};
    // The changes of the root's solo-active value heard, which the strips compare with those
    // they show (user-interface thread).
    uint32_t m_soloActiveChanges = 0;
    // The root's solo-active value, heard once for every strip of the pane: each strip of a
    // view of the whole network hearing it made the solo reset going online 30,000 calls
    // longer, twice.
    class CSoloActiveListener : public IUcaChangeNotify {
    public:
        explicit CSoloActiveListener(CMeterPane& pane) : m_pane(pane) {}
        void onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t reserved) override;
        void onNodeAdded(const tagPROP_ADDR_BF&) override {}
        void onNodeRemoved(const tagPROP_ADDR_BF&) override {}
        // Changed since the strips last took it up (any thread).
        std::atomic<bool> changed{false};

    private:
        CMeterPane& m_pane;
    };
    CSoloActiveListener m_soloActive{*this};
    // The network the listener is subscribed to; null when it is not.
    INetworkSession* m_soloActiveNetwork = nullptr;
};

template <typename Make>
bool CMeterPane::addStrip(const tagPROP_ADDR_BF& key, Make make)
{
    std::unique_ptr<CMeterStrip> strip;
    try {
        strip = make();
    } catch (const std::bad_alloc&) {
    }
    if (!strip) {
        reportOutOfMemory();
        return false;
    }
    strip->createToolTip(m_toolTips);
    blocks()[key] = std::move(strip);
    forgetBlockOrder();
    ++m_layoutCount;
    return true;
}

template <typename Action>
void CMeterPane::forEachStrip(Action action)
{
    const auto guard = lock();
    for (auto& entry : blocks())
        action(static_cast<CMeterStrip&>(*entry.second));
}

} // namespace ui
