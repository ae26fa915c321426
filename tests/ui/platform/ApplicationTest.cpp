// No exception crosses the event loop: it reaches the program's handler and the loop goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include <QCoreApplication>
#include <QTimer>

#include "tests/ui/support/RecordingWnd.h"
#include "ui/platform/Application.h"
#include "ui/platform/MessageQueue.h"

using namespace ui;
using uitest::RecordingWnd;

// Two messages and a timer throw from inside the loop. The handler turns each exception into a
// string, and the third posted message shows that delivery goes on afterwards.
TEST(ApplicationTest, ExceptionsFromHandlersReachTheHandlerAndTheLoopGoesOn)
{
    auto* application = qobject_cast<Application*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    std::vector<std::string> caught;
    application->setExceptionHandler([&](std::exception_ptr exception) {
        try {
            std::rethrow_exception(exception);
        } catch (const std::exception& e) {
            caught.push_back(e.what());
        } catch (...) {
            // The int thrown for WM_CLOSE is not a std::exception, so it lands here and reads
            // "other".
            caught.push_back("other");
        }
    });

    RecordingWnd window;
    window.onReceive = [](unsigned message, WPARAM, LPARAM) {
        if (message == WM_APP_INIT)
            throw std::runtime_error("from a posted message");
        if (message == WM_CLOSE)
            throw 5;
    };
    postMessage(window.handle(), WM_APP_INIT);
    postMessage(window.handle(), WM_CLOSE);
    // This message throws nothing, so its arrival proves that the loop outlived the earlier
    // exceptions.
    postMessage(window.handle(), WM_APP_LIST_UPDATE);
    QTimer::singleShot(0, [] { throw std::logic_error("from a timer"); });

    EXPECT_TRUE(uitest::pumpUntil([&] { return caught.size() == 3 && !window.receivedOf(WM_APP_LIST_UPDATE).empty(); }));
    // Sorted because the order between posted messages and the timer is no part of the test.
    std::sort(caught.begin(), caught.end());
    EXPECT_EQ(caught, (std::vector<std::string>{"from a posted message", "from a timer", "other"}));
    // The handler holds caught by reference, so it has to go before that vector does.
    application->setExceptionHandler(nullptr);
}
