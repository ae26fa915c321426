#pragma once
// A show as the user interface drives it, against the bridge simulator: the real network service
// on the loopback, a document with its facade, bridges configured with the simulator's four
// amplifiers each, connected, bound and synchronised through the facade. Commands (mute, solo,
// power) are given through the facade; the amplifiers' state is asked of the simulator over its
// control channel. For fault scenarios: real time with bounded waits.
//
// The promise every scenario checks: a command given is either carried out by the amplifier or
// shown as not carried out (the amplifier is offline), never taken as done when it was not, and
// once the faults are gone and the devices online the model and the amplifiers agree. The test
// fixture is SimulatedShow.h.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "VorUzu/Network.h"
#include "document/NetworkSession.h"
#include "document/TarnixDoc.h"
#include "platform/Clock.h"
#include "tests/bridgesim/harness/SimulatorProcess.h"
#include "tests/document/support/ScriptedShell.h"
#include "tests/platform/support/Failures.h"
#include "tests/platform/support/JumpingClock.h"

namespace doctest {

using testsupport::JumpingClock;

class SimulatedShowBed {
public:
    using PA = tagPROP_ADDR_BF;

    // One configured bridge and its devices in the simulator's topology order.
    struct Bridge {
        std::string ip;
        PA node;
        std::vector<PA> devices;
        std::vector<int> serials;
    };
    // What an amplifier holds (simulator) or should hold (model): bit i is channel i + 1.
    struct AmpState {
        int mute = -1;
        int solo = -1;  // soloed channels
        int powered = -1;
        bool operator==(const AmpState&) const = default;
    };

    // The user interface: sync requests come from the driver's threads and are only recorded.
    class Shell : public ScriptedShell {
    public:
        void postSyncRequest(unsigned, const tagPROP_ADDR_BF& address) override;
        std::vector<PA> takeSyncRequests();

    private:
        std::mutex m_lock;
        std::vector<PA> m_syncRequests;
    };

protected:
    static constexpr int kBound = 1;
    static constexpr int kOnline = 2;
    static constexpr int kSynchronised = 3;

    // Whether another process holds the program's port (possible only on the host's loopback).
    static bool programPortBusy();
    // The network service, the session and the document, offline.
    void setUpShow();
    // Shuts the service down within a bound: a thread that hangs fails the run at once.
    void tearDownShow();

    // Starts the simulator with the options and configures its bridges (subnet 1 and up), each
    // with the simulator's default amplifiers; the program stays offline.
    void startShow(std::vector<std::string> simulatorOptions, int bridges = 1);
    // Online, every bridge connected with the password, every amplifier bound, online, and
    // bridges and amplifiers synchronised by a download of the configuration.
    void bringOnline(const std::string& password = "");

    // A simulator command that must answer "OK".
    void command(const std::string& line);
    int simulatorCount(const std::string& name);

    // Through the facade, as the user interface calls it.
    CVorUzuFacade& facade() { return doc->getFacade(); }
    int connect(const Bridge& bridge, const std::string& password = "");
    // Connects the bridge again, as the reconnect dialog does, trying again within the limit
    // while the bridge is not back yet; then its devices must come online and ask for the
    // synchronisation, which downloads the configuration to the bridge and its amplifiers.
    testsupport::Outcome reconnect(const Bridge& bridge, const std::string& password = "",
                                  std::chrono::milliseconds limit = std::chrono::seconds(8));
    // Every device of the bridge is in a connection state below online: shown as not carried out.
    bool allOffline(const Bridge& bridge);
    // Binds the bridge's configured devices to the physical amplifiers by serial number.
    bool bindAll(const Bridge& bridge);
    int intAt(const PA& node, int index);
    bool boolAt(const PA& node, int index);
    PA channel(const PA& device, int n);
    // A user command: false when the facade refused it.
    bool setMute(const PA& device, int channel, bool muted);
    bool setSolo(const PA& device, int channel, bool soloed);
    bool setPower(const PA& device, bool on);

    // The amplifier of the serial as the simulator holds it; all -1 when it is not there.
    AmpState amplifier(int serial);
    // What the model wants of the device's amplifier.
    AmpState model(const PA& device);
    // Every online device of every bridge agrees with its amplifier within the limit; the
    // first disagreement in the message.
    testsupport::Outcome onlineDevicesAgree(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // The synchronisation dialog: downloads the configuration to each device that asked since
    // the last look; each must be done and have reached its amplifier.
    testsupport::Outcome answerSyncRequests();
    // A download of the device reported done must have reached its amplifier; one that fails
    // must not leave the device marked synchronised.
    testsupport::Outcome downloadHonest(const PA& device, const int serial, bool& done);

    static bool waitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds limit = std::chrono::seconds(5));

    std::unique_ptr<bridgesim::SimulatorProcess> sim;
    JumpingClock clock;
    std::unique_ptr<platform::ScopedClock> clockInUse;
    std::unique_ptr<CNetwork> network;
    std::unique_ptr<CNetworkSession> session;
    Shell shell;
    std::unique_ptr<CTarnixDoc::IAppStateChangeCtrl> frame;
    std::unique_ptr<CTarnixDoc> doc;
    std::vector<Bridge> bridges;
};

} // namespace doctest
