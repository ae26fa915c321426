#pragma once
// What the application's tests share: a settings file of their own for each test (the profile
// and the driver's store live there), a tree network whose bridge search, connection and
// physical devices the test scripts, and a main frame over a document on that network with
// scripted desktop services.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDialog>

#include "VorUzu/model/PhysBridgeInfo.h"
#include "VorUzu/model/PhysDevInfo.h"
#include "app/CMainFrame.h"
#include "document/TarnixDoc.h"
#include "tests/document/support/TreeNetwork.h"
#include "tests/ui/support/ScriptedUiServices.h"

namespace apptest {

// A fresh, empty settings folder (XDG_CONFIG_HOME) for the object's lifetime.
class PrivateSettings {
public:
    PrivateSettings();
    ~PrivateSettings();
    PrivateSettings(const PrivateSettings&) = delete;
    PrivateSettings& operator=(const PrivateSettings&) = delete;

    const std::filesystem::path& folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    std::string m_previous;
    bool m_hadPrevious = false;
};

// The tree network with a scripted network side: the bridges a search finds, the result of each
// connection, the devices found behind each bridge; associations are recorded and always
// allowed.
class FlowNetwork : public doctest::TreeNetwork {
public:
    std::vector<CPhysBridgeInfo> foundBridges;
    // Connection results by IP address; a missing address connects (18).
    std::map<std::string, int> connectResults;
    std::map<uint32_t, std::vector<CPhysDevInfo>> foundDevices;  // by bridge address

    std::vector<std::pair<uint32_t, std::string>> connects;   // configured bridge, IP address tried
    std::vector<std::pair<uint32_t, uint32_t>> associations;  // configured device, identity

    bool findBridges(std::vector<CPhysBridgeInfo>& bridges) override;
    int connectBridge(const PA& bridge, const CPhysBridgeInfo& found, const CSTLString& password) override;
    bool getPhysDevices(std::vector<CPhysDevInfo>& devices, const PA& bridge) override;
    bool associateDevice(const PA& device, const CUniqueID& physical) override;
    bool canBindPhysDevice(const PA& device, const CUniqueID& physical) override;
};

// A found bridge.
CPhysBridgeInfo foundBridge(const std::string& ip, int subnet, uint32_t identity = 0);

// A main frame over a document on the flow network, with scripted desktop services. The frame's
// WM_APP_INIT has run when the fixture is set up.
class FrameFixture : public ::testing::Test {
protected:
    using PA = tagPROP_ADDR_BF;

    void SetUp() override;
    void TearDown() override;

    // Runs the posted messages.
    static void processEvents();
    // A bridge on the subnet with count amplifiers.
    PA addBridge(int subnet, int amplifiers = 1);
    // Answers the next modal run of a dialog of type Dialog with result (after acting on it).
    template <typename Dialog>
    void answerDialog(int result, std::function<void(Dialog&)> act = {})
    {
        ui.modalRuns.push_back([this, result, act](QDialog& dialog) {
            auto* typed = dynamic_cast<Dialog*>(&dialog);
            EXPECT_NE(typed, nullptr) << "another dialog ran: " << dialog.metaObject()->className();
            if (typed && act) act(*typed);
            return result;
        });
    }
    // The texts of the message boxes shown, in order.
    std::vector<std::string> messageTexts() const;

    PrivateSettings settings;
    FlowNetwork network;
    uitest::ScriptedUiServices ui;
    std::unique_ptr<ui::ScopedUiServices> scopedUi;
    std::unique_ptr<CTarnixDoc> document;
    std::unique_ptr<CMainFrame> frame;
};

} // namespace apptest
