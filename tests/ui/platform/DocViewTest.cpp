// The document/view skeleton: form views from their templates, the main-view switch (the old
// view ends whole before the new one exists, even when it asked for the switch itself), the
// scroll view's surface and scroll bars, and the shell's seams for the document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScrollBar>

#include "document/DocumentBase.h"
#include "res/ResourceIds.h"
#include "tests/ui/support/RecordingWnd.h"
#include "tests/ui/support/ScriptedUiServices.h"
#include "ui/platform/AppShellBase.h"
#include "ui/platform/CFormView.h"
#include "ui/platform/CScrollView.h"
#include "ui/platform/Dc.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/ViewSwitch.h"

using namespace ui;

namespace {

// A view that logs its initial update and its WM_DESTROY into a shared log.
class LoggingView : public CView {
public:
    // The log is held by reference and shared by several views, so one vector shows the order of
    // events across them. It has to outlive the views, which is why the tests declare it before
    // the frame.
    LoggingView(std::string name, std::vector<std::string>& log, QWidget* parent)
        : CView(nullptr, parent), m_name(std::move(name)), m_log(log)
    {
        m_log.push_back(m_name + " created");
    }
    void onInitialUpdate() override { m_log.push_back(m_name + " initial update"); }
    LRESULT onMessage(unsigned message, WPARAM wParam, LPARAM lParam) override
    {
        // Logged before the base class handles the message, so the entry marks when the end of the
        // view begins.
        if (message == WM_DESTROY)
            m_log.push_back(m_name + " destroyed");
        // The callback may end this very view. The base class call below still uses the object
        // afterwards, so it must not be deleted before this handler returns.
        if (message == WM_APP_VIEW_REQUEST && switchRequested)
            switchRequested();
        return CView::onMessage(message, wParam, lParam);
    }
    std::function<void()> switchRequested;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

// A frame that records its messages.
class Frame : public QMainWindow, public Wnd {
public:
    Frame() : Wnd(this) {}
    LRESULT onMessage(unsigned message, WPARAM wParam, LPARAM lParam) override
    {
        // Nothing is passed on to a base handler; the frame just keeps the messages for comparison
        // with an expected list.
        received.push_back({message, wParam, lParam});
        return 0;
    }
    std::vector<uitest::ReceivedMessage> received;
};

} // namespace

TEST(DocViewTest, FormViewsCarryTheirTemplatesControls)
{
    CDocumentBase document;
    CFormView view(res::IDD_TREE_VIEW, &document);
    EXPECT_TRUE(view.templateFound());
    EXPECT_EQ(view.getDocument(), &document);
    ASSERT_NE(view.controls().item(res::IDC_CONFIG_TREE), nullptr);
    EXPECT_EQ(view.size(), QSize(180, 325));

    // An id without a template still yields a constructed view, and templateFound() is how a
    // caller learns of it.
    CFormView missing(1, &document);
    EXPECT_FALSE(missing.templateFound());
}

TEST(DocViewTest, SwitchingEndsTheOldViewBeforeTheNewOneAndLaysTheFrameOut)
{
    std::vector<std::string> log;
    Frame frame;
    // The factory receives the parent to build under, and the switch itself calls
    // onInitialUpdate() after the view has been made.
    CView* first = switchMainView(frame, frame.handle(), [&](QWidget* parent) { return new LoggingView("first", log, parent); });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(frame.centralWidget(), first);
    QPointer<CView> firstAlive(first);

    CView* second = switchMainView(frame, frame.handle(), [&](QWidget* parent) { return new LoggingView("second", log, parent); });
    // "first destroyed" comes before "second created": the old view has had its WM_DESTROY before
    // the factory for the new one runs, so two main views are never live together.
    EXPECT_EQ(log, (std::vector<std::string>{"first created", "first initial update", "first destroyed", "second created",
                                             "second initial update"}));
    EXPECT_EQ(frame.centralWidget(), second);
    // The window counts as destroyed while its C++ object still exists, so first may still be
    // dereferenced here. Its handle is already dead, and posting to it fails.
    EXPECT_TRUE(first->isDestroyed());
    EXPECT_FALSE(postMessage(first->handle(), WM_APP_INIT));

    EXPECT_FALSE(firstAlive.isNull());
    // Deferred deletes are sent explicitly, because outside a running event loop Qt does not carry
    // them out during ordinary event processing. Until this call the old view stays in memory, as
    // the guarded pointer shows before and after.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstAlive.isNull());
    uitest::pumpPosted();
    // One WM_SIZE for each of the two switches, by which the frame is told to lay itself out
    // again.
    EXPECT_EQ(frame.received, (std::vector<uitest::ReceivedMessage>{{WM_SIZE, 0, 0}, {WM_SIZE, 0, 0}}));

    // A factory that makes nothing leaves the frame without a view.
    EXPECT_EQ(switchMainView(frame, frame.handle(), [](QWidget*) { return nullptr; }), nullptr);
    // The old view is gone even though nothing replaces it, so code that uses the central widget
    // must be ready for null.
    EXPECT_EQ(frame.centralWidget(), nullptr);
}

TEST(DocViewTest, AViewMayAskForTheSwitchFromItsOwnHandler)
{
    std::vector<std::string> log;
    Frame frame;
    auto* first = static_cast<LoggingView*>(
        switchMainView(frame, frame.handle(), [&](QWidget* parent) { return new LoggingView("first", log, parent); }));
    // Runs inside first's own onMessage(), so the switch ends the view whose handler is still on
    // the call stack.
    first->switchRequested = [&] {
        switchMainView(frame, frame.handle(), [&](QWidget* parent) { return new LoggingView("second", log, parent); });
    };
    QPointer<QWidget> oldView(first);
    // Posted rather than called directly, so the switch happens during message delivery.
    postMessage(first->handle(), WM_APP_VIEW_REQUEST);
    uitest::pumpPosted();
    EXPECT_EQ(log.back(), "second initial update");
    // The handler has returned by now, and the old view can really be deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(oldView.isNull());
    EXPECT_NE(frame.centralWidget(), nullptr);
}

namespace {

// A surface of 400 x 1000 whose band at y 500 to 520 is red, the rest white.
class BandView : public CScrollView {
public:
    // The sizes are the whole surface, the page step and the line step. The line step of 20 comes
    // back as the vertical bar's singleStep().
    BandView() : CScrollView(nullptr) { setScrollSizes({400, 1000}, {0, 100}, {0, 20}); }

protected:
    void onDraw(Dc& dc) override
    {
        // Drawn in surface coordinates with no regard to the scroll position; the base class
        // shifts the drawing, as the pixel checks of the test below rely on.
        dc.fillSolidRect(Rect{0, 0, 400, 1000}, RGB(255, 255, 255));
        dc.fillSolidRect(Rect{0, 500, 400, 520}, RGB(255, 0, 0));
    }
};

} // namespace

TEST(DocViewTest, ScrollViewsShowThePartOfTheSurfaceAtTheScrollPosition)
{
    BandView view;
    view.resize(200, 100);
    view.show();
    EXPECT_FALSE(view.verticalBar()->isHidden());
    EXPECT_FALSE(view.horizontalBar()->isHidden());
    // The bars take room from the 200 x 100 view, so the scroll limits are worked out from the
    // client size and not from the widget's size.
    const QSize client = view.clientSize();
    // The largest position puts the end of the surface at the end of the client area, so it is the
    // surface less the client height.
    EXPECT_EQ(view.verticalBar()->maximum(), 1000 - client.height());
    EXPECT_EQ(view.horizontalBar()->maximum(), 400 - client.width());
    EXPECT_EQ(view.verticalBar()->singleStep(), 20);

    view.scrollToPosition({0, 495});
    EXPECT_EQ(view.scrollPosition(), QPoint(0, 495));
    const QImage shown = view.grab().toImage();
    // With the top at 495 the band from 500 to 520 shows at rows 5 to 24. Row 25 is surface row
    // 520 and white, since the bottom edge of the rectangle is not part of it.
    EXPECT_EQ(shown.pixelColor(10, 2), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(10, 5), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(10, 24), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(10, 25), QColor(Qt::white));

    // A surface that fits needs no bars and shows from its origin. (Small pictures: Qt converts
    // large ones on pooled threads of its own.)
    view.setScrollSizes({150, 90});
    EXPECT_TRUE(view.verticalBar()->isHidden());
    EXPECT_TRUE(view.horizontalBar()->isHidden());
    // The earlier position of 495 must not survive the change to a surface that fits, or the view
    // would show past its end.
    EXPECT_EQ(view.scrollPosition(), QPoint(0, 0));
    EXPECT_EQ(view.clientSize(), QSize(200, 100));
}

namespace {

// The frame's part of the shell, not under test here.
class Shell : public AppShellBase {
public:
    bool validatePassword(int, int, const CSTLString&) override { return false; }
    bool hasActiveDocument() override { return false; }
    void broadcastViewChange(IView*, int, const tagPROP_ADDR_BF&) override {}
    void refreshToolbar() override {}
    void postSyncRequest(unsigned, const tagPROP_ADDR_BF&) override {}
    // Cancel is the answer that starts nothing further; the other overrides likewise refuse or do
    // nothing.
    int runReconnectDialog(const tagPROP_ADDR_BF&) override { return IDCANCEL; }
};

} // namespace

TEST(DocViewTest, TheShellAsksThroughTheSeams)
{
    uitest::ScriptedUiServices services;
    // Puts the scripted answers in place of real dialogs for the rest of the test. Declared after
    // services, so it ends before the object it refers to.
    ScopedUiServices scope(services);
    Shell shell;
    CDocumentBase document;
    document.setShell(&shell);
    document.SetTitle("show.cfa");
    // An unmodified document would have nothing to ask about, so the flag is what brings up the
    // question.
    document.SetModifiedFlag(true);

    // Cancel at the save question must stop the closing, which closeDocument() reports as false.
    services.messageBoxAnswers = {IDCANCEL};
    EXPECT_FALSE(document.closeDocument());
    ASSERT_EQ(services.messageBoxes.size(), 1u);
    EXPECT_EQ(services.messageBoxes[0].text, "Save changes to show.cfa?");

    // An empty answer stands for a cancelled file dialog and comes back to the caller as nullopt,
    // not as an empty path.
    services.fileAnswers = {std::nullopt};
    EXPECT_EQ(shell.askSavePath("/home/op/show.cfa"), std::nullopt);
    ASSERT_EQ(services.saveRequests.size(), 1u);
    EXPECT_EQ(services.saveRequests[0].filter, "Volmara (*.cfa)|*.cfa|All Files (*.*)|*.*");
    EXPECT_EQ(services.saveRequests[0].initialPath, "/home/op/show.cfa");
    EXPECT_EQ(services.saveRequests[0].defaultExtension, "cfa");
}
