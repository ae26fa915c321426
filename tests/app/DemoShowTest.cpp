// The demo's show (tools/DemoShow.h), opened against the simulator started as the demo starts
// it, goes online through the main frame's Go Online command (F8): each configured bridge is
// connected to the first bridge of its subnet that the search found, and the devices are paired.
// Meanwhile 400 forged addresses answer the search 16,000 times a second as supported bridges of
// the first subnet, more than the search can keep. The show names its bridges' serial numbers as
// the program stores them once connected, so the search keeps the simulated bridges ahead of the
// forged ones and every device of the show comes online. Real time, bounded.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "VorUzu/model/CfgBridgeInfo.h"
#include "app/CMainFrame.h"
#include "core/STLVector.h"
#include "res/ResourceIds.h"
#include "tests/VorUzu/comm/support/AnswerForger.h"
#include "tests/app/support/AppFixture.h"
#include "tests/app/tools/DemoShow.h"
#include "tests/document/support/SimulatedShow.h"
#include "tests/ui/support/RecordingWnd.h"

namespace apptest {
namespace {

using namespace std::chrono_literals;
using CMode = CAppState::CMode;

class DemoShowTest : public doctest::SimulatedShow {
protected:
    void TearDown() override
    {
        // The frame goes first; the document, which goes with the test bed, gets the bed's shell
        // back.
        if (mainFrame) {
            mainFrame.reset();
            uitest::pumpPosted();
            doc->setShell(&shell);
        }
        SimulatedShow::TearDown();
    }

    bool allOnline(const std::vector<PA>& nodes)
    {
        for (const PA& node : nodes)
            if (intAt(node, I_CONN_STATE) < kOnline) return false;
        return true;
    }

    // The message boxes shown, for a failure's message.
    std::string shown() const
    {
        std::string texts = "message boxes:";
        for (const uitest::ScriptedUiServices::MessageBoxCall& box : ui.messageBoxes) texts += " [" + box.text + "]";
        return texts;
    }

    PrivateSettings settings;
    uitest::ScriptedUiServices ui;
    ui::ScopedUiServices scopedUi{ui};
    std::unique_ptr<CMainFrame> mainFrame;
};

TEST_F(DemoShowTest, GoesOnlineWithAllItsDevicesWhileForgedBridgesFloodTheSearch)
{
    // The show as the demo writes it and the program opens it.
    const std::string path = (settings.folder() / "show.cfa").string();
    ASSERT_TRUE(demoshow::writeShow(*doc, path));
    ASSERT_TRUE(doc->OnOpenDocument(path));
    CSTLVector<PA> bridges;
    ASSERT_TRUE(facade().getBridges(bridges, PA_ROOT));
    ASSERT_EQ(bridges.size(), 2);
    std::vector<std::string> serials;
    std::vector<PA> devices;
    for (int32_t i = 0; i < bridges.size(); ++i) {
        CCfgBridgeInfo info;
        ASSERT_TRUE(facade().getBridgeInfo(info, bridges[i]));
        serials.push_back(info.m_strSerialNo.c_str());
        CSTLVector<PA> behind;
        ASSERT_TRUE(facade().getDevices(behind, bridges[i]));
        for (int32_t d = 0; d < behind.size(); ++d) devices.push_back(behind[d]);
    }
    ASSERT_EQ(devices.size(), 10u);  // four behind the first bridge, six behind the second

    sim = std::make_unique<bridgesim::SimulatorProcess>(demoshow::simulatorOptions());
    ASSERT_TRUE(sim->start()) << sim->error();
    const std::vector<std::string> addresses = sim->bridgeAddresses();
    ASSERT_EQ(addresses.size(), 2u);

    mainFrame = std::make_unique<CMainFrame>(*doc, *session);
    uitest::pumpPosted();
    ui::sendMessage(mainFrame->handle(), ui::WM_APP_STARTUP, CMainFrame::STARTUP_FILE_OPENED, 0);
    doc->setConfirmSyncDirection(false);

    // The flood runs before the search starts and on through going online.
    forgery::CAnswerForger forger({});
    ASSERT_TRUE(forger.ready()) << "400 forged addresses need 400 sockets";
    forger.start();
    ASSERT_TRUE(waitFor([&] { return forger.sent() >= 1000; }));

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(mainFrame->router().routeCommand(res::ID_MODE_ONLINE));
    ASSERT_EQ(doc->getMode().getValue(), CMode::ONLINE) << shown();
    // The flood filled the search: the simulated bridges were kept in place of forged ones.
    EXPECT_GT(facade().getRefusedBridgeAnswers(), 0u);
    for (int32_t i = 0; i < bridges.size(); ++i) {
        CCfgBridgeInfo info;
        ASSERT_TRUE(facade().getBridgeInfo(info, bridges[i]));
        EXPECT_STREQ(info.m_strIPAddress.c_str(), addresses[i].c_str()) << "subnet " << info.m_nSubnet;
        // Connecting stores the found bridge's serial number: the show held it already.
        EXPECT_STREQ(info.m_strSerialNo.c_str(), serials[i].c_str()) << "subnet " << info.m_nSubnet;
    }
    EXPECT_TRUE(waitFor([&] { return uitest::pumpUntil([&] { return allOnline(devices); }, 100); }, 30s))
        << "every device of the show online; " << shown();
    // How long going online took under the flood, for the test's report.
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    RecordProperty("milliseconds_to_online", static_cast<int>(took.count()));
    RecordProperty("forged_answers_sent", static_cast<int>(forger.sent()));
}

} // namespace
} // namespace apptest
