// The helpers of the user interface: connect failure texts gathered for several bridges,
// posting once, and the order of names.
#include <gtest/gtest.h>

#include "core/STLString.h"
#include "tests/ui/support/RecordingWnd.h"
#include "ui/platform/CVLMXUIToolbox.h"

using uitest::RecordingWnd;

// Codes 6 to 14 each have their own reason. A code outside the known ones, be it negative, just
// past the range or far off, falls back to "Undefined error." and still gets the full line with
// subnet number and address.
TEST(CVLMXUIToolboxTest, ConnectFailuresReadTheirReasonAndGatherLineByLine)
{
    struct Case {
        int code;
        const char* reason;
    };
    const Case cases[] = {
        {6, "Lost connection to bridge."},
        {7, "Already connected."},
        {8, "Secure connection disabled."},
        {9, "Incorrect authentication password."},
        {10, "Could not allocate port."},
        {11, "Failed to add subnet to configuration."},
        {12, "Volmara and RBX-24E versions are not compatible."},
        {13, "Synchronization failed."},
        {14, "Failed to upload devices."},
        {99, "Undefined error."},
        {18, "Undefined error."},
        {-1, "Undefined error."},
    };
    for (const Case& c : cases) {
        CSTLString text;
        CVLMXUIToolbox::formatConnectError(text, 3, "192.168.0.7", c.code);
        EXPECT_EQ(std::string(text.c_str()), std::string("Error connecting to subnet # 3 (192.168.0.7): ") + c.reason + "\n")
            << c.code;
    }

    // The second call appends to what the first one wrote, so a caller can gather failures of
    // several bridges in one string, each ending in its own line break. The 600-character address
    // shows that long input is not cut.
    CSTLString report;
    CVLMXUIToolbox::formatConnectError(report, 1, "10.0.0.1", 9);
    CVLMXUIToolbox::formatConnectError(report, 63, std::string(600, 'n').c_str(), 6);
    EXPECT_EQ(std::string(report.c_str()), "Error connecting to subnet # 1 (10.0.0.1): Incorrect authentication password.\n"
                                           "Error connecting to subnet # 63 (" + std::string(600, 'n') +
                                               "): Lost connection to bridge.\n");
}

// The second post finds the same message still waiting, reports success and queues nothing. The
// window therefore receives one message with the first wParam, 1, and the 2 is dropped.
TEST(CVLMXUIToolboxTest, PostMessageOncePostsOneUntilItIsDelivered)
{
    RecordingWnd window;
    EXPECT_EQ(CVLMXUIToolbox::postMessageOnce(window.handle(), ui::WM_APP_LIST_UPDATE, 1, 0), 1);
    EXPECT_EQ(CVLMXUIToolbox::postMessageOnce(window.handle(), ui::WM_APP_LIST_UPDATE, 2, 0), 1);
    uitest::pumpPosted();
    EXPECT_EQ(window.receivedOf(ui::WM_APP_LIST_UPDATE), (std::vector<uitest::ReceivedMessage>{{ui::WM_APP_LIST_UPDATE, 1, 0}}));
    // The handle is kept from before the window is destroyed; posting to it afterwards must fail
    // with 0.
    const ui::WndHandle gone = window.handle();
    window.destroyWindow();
    EXPECT_EQ(CVLMXUIToolbox::postMessageOnce(gone, ui::WM_APP_LIST_UPDATE, 3, 0), 0);
}

// Runs of digits compare as numbers, so Amp2 comes before Amp10 although '2' is greater than '1'
// as a character. A name that is the start of another comes first, and case does not count: amp3
// against AMP2 is decided by 3 and 2.
TEST(CVLMXUIToolboxTest, NamesSortByTheirNumbersAndLettersWithoutCase)
{
    EXPECT_LT(CVLMXUIToolbox::cmpFn("Amp2", "Amp10"), 0);
    EXPECT_LT(CVLMXUIToolbox::cmpFn("Amp", "Amp1"), 0);
    EXPECT_GT(CVLMXUIToolbox::cmpFn("amp3", "AMP2"), 0);
    EXPECT_LT(CVLMXUIToolbox::cmpFn("Amp0", "Amp07"), 0);
    EXPECT_EQ(CVLMXUIToolbox::cmpFn("Amp10", "Amp10"), 0);
}
