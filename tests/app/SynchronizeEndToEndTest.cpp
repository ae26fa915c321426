// Synchronisation against the bridge simulator, in both directions: the devices of a bridge
// that comes online ask to be synchronised, the dialog's worker runs the requests through the
// facade with the progress reaching the end, and afterwards the amplifiers and the
// configuration agree: the configuration's mute reached the amplifiers (download), or the
// amplifiers' mute reached the configuration (upload).
#include <QProgressBar>

#include "app/CSynchronizeDlg.h"
#include "tests/app/support/DialogTestBed.h"
#include "tests/document/support/SimulatedShow.h"
#include "tests/ui/support/RecordingWnd.h"
#include "ui/platform/MessageQueue.h"

namespace apptest {
namespace {

class SynchronizeEndToEndTest : public doctest::SimulatedShow {
protected:
    // Goes online with the direction, connects and binds the bridge, and hands every request
    // the document makes to the dialog, as the main frame does, until the bridge and its
    // devices are synchronised.
    void synchroniseWith(int direction)
    {
        uitest::RecordingWnd frame;
        int progressAtEnd = -1;
        int progressEnd = 0;
        CSynchronizeDlg dialog(&frame, doc.get());
        frame.onReceive = [&](unsigned message, ui::WPARAM, ui::LPARAM) {
            if (message == ui::WM_USER_SYNC_DONE) {
                progressAtEnd = dialog.progressBar()->value();
                progressEnd = dialog.progressBar()->maximum();
            }
        };
        ASSERT_TRUE(dialog.createHidden());
        doc->setSyncDirection(direction);
        ASSERT_TRUE(doc->changeMode(CAppState::CMode(CAppState::CMode::ONLINE), false));
        ASSERT_EQ(connect(bridges[0]), CNetwork::RC_CONNECTED);
        ASSERT_TRUE(waitFor([&] { return intAt(bridges[0].node, I_CONN_STATE) == kOnline; }));
        ASSERT_TRUE(bindAll(bridges[0]));

        const auto forward = [&](const PA& node) {
            ui::postMessage(dialog.handle(), ui::WM_APP_SYNC_REQUEST, static_cast<unsigned>(direction) | 0x10000u, node.raw);
        };
        forward(bridges[0].node);
        const auto allSynchronised = [&] {
            for (const PA& request : shell.takeSyncRequests())
                forward(request);
            // The states are read before the dialog's messages are delivered: a batch that set
            // them had posted its beginning before, so a dialog not shown after the delivery is
            // one whose batch has ended, however fast the worker ran it.
            bool synchronised = intAt(bridges[0].node, I_CONN_STATE) == kSynchronised;
            for (const PA& device : bridges[0].devices)
                synchronised = synchronised && intAt(device, I_CONN_STATE) == kSynchronised;
            uitest::pumpPosted();
            return synchronised && !dialog.isShown();
        };
        ASSERT_TRUE(waitFor([&] { return uitest::pumpUntil(allSynchronised, 100); }, std::chrono::seconds(30)));
        EXPECT_GE(dialog.batchesDone(), 1);
        EXPECT_GT(progressEnd, 0);
        EXPECT_EQ(progressAtEnd, progressEnd) << "the last batch's progress reached its end";
        dialog.destroyWindow();
    }
};

TEST_F(SynchronizeEndToEndTest, DownloadBringsTheConfiguredMuteToTheAmplifiers)
{
    startShow({});
    ASSERT_TRUE(setMute(bridges[0].devices[0], 1, true));
    synchroniseWith(1);
    EXPECT_EQ(amplifier(bridges[0].serials[0]).mute & 1, 1);
    EXPECT_TRUE(onlineDevicesAgree());
}

TEST_F(SynchronizeEndToEndTest, UploadBringsTheAmplifiersMuteToTheConfiguration)
{
    startShow({});
    command("amp " + std::to_string(bridges[0].serials[1]) + " mute 2");
    synchroniseWith(0);
    EXPECT_EQ(model(bridges[0].devices[1]).mute & 2, 2);
    EXPECT_TRUE(onlineDevicesAgree());
}

} // namespace
} // namespace apptest
