/*
 * Runs a document, its session and a network service against a bridge simulator, and compares what
 * the model wants with what the simulated amplifiers hold. setUpShow builds the offline side,
 * startShow starts the simulator and adds matching nodes to the model, bringOnline connects, binds
 * and downloads them, and tearDownShow ends it all. The bridges list ties the two sides together:
 * model addresses on one hand, IP addresses and serial numbers on the other. Synchronisation
 * requests gather in the shell until a step takes them, and taking them empties the list.
 */
#include "tests/document/support/SimulatedShowBed.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "VorUzu/model/DeviceType.h"
#include "VorUzu/model/PhysBridgeInfo.h"
#include "VorUzu/model/PhysDevInfo.h"
#include "VorUzu/model/PropAddr.h"
#include "core/STLString.h"
#include "core/STLVector.h"
#include "tests/bridgesim/harness/DefaultAmps.h"
#include "tests/bridgesim/harness/PortFree.h"
#include "tests/bridgesim/harness/StateField.h"
#include "tests/VorUzu/comm/support/Loopback.h"
#include "tests/VorUzu/support/SimulatorState.h"
#include "tests/core/support/Eventually.h"

namespace doctest {

namespace {

using namespace std::chrono_literals;
using PA = tagPROP_ADDR_BF;

// startShow counts up from this number across all bridges, and bindAll looks for exactly those
// serials, so the simulator has to number its amplifiers in the same sequence.
constexpr int kFirstSerial = static_cast<int>(bridgesim::kDefaultAmps[0].serial);
// A shutdown that takes longer has a thread that hangs.
constexpr auto kShutdownLimit = 15s;

using transport_test::loopbackOnly;

// The main frame's part in state changes: it reaches what the document's state can reach.
class FrameStateControl : public CTarnixDoc::IAppStateChangeCtrl {
public:
    void onAppStateChange(const CAppState&, const CAppState& requested, CCDocAppState& state) override
    {
        state.setView(requested.getView());
        state.setMode(requested.getMode());
    }
};

std::string describe(const SimulatedShowBed::AmpState& state)
{
    std::ostringstream out;
    out << "mute " << state.mute << " solo " << state.solo << " powered " << state.powered;
    return out.str();
}

} // namespace

void SimulatedShowBed::Shell::postSyncRequest(unsigned, const tagPROP_ADDR_BF& address)
{
    // The lock lets a request be posted on one thread while the test takes the list on another.
    std::lock_guard<std::mutex> hold(m_lock);
    m_syncRequests.push_back(address);
}

std::vector<PA> SimulatedShowBed::Shell::takeSyncRequests()
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Taking the list and emptying it is one step under the lock, so a request that arrives
    // meanwhile is neither lost nor returned twice.
    return std::exchange(m_syncRequests, {});
}

bool SimulatedShowBed::programPortBusy()
{
    return !bridgesim::programPortFree();
}

// Must run before the other steps, which use the document or the network. Each object is built on
// an earlier one: the network on the clock, the session on the network, the document on the
// session. The document gets plain pointers to the shell and the frame, so both have to stay alive
// while it may call them.
void SimulatedShowBed::setUpShow()
{
    clockInUse = std::make_unique<platform::ScopedClock>(clock);
    network = std::make_unique<CNetwork>(loopbackOnly(), clock);
    network->init();
    session = std::make_unique<CNetworkSession>(*network);
    frame = std::make_unique<FrameStateControl>();
    doc = std::make_unique<CTarnixDoc>(*session);
    doc->setShell(&shell);
    doc->setStateCtrl(frame.get());
}

void SimulatedShowBed::tearDownShow()
{
    // GoogleTest also tears down a fixture whose set-up was skipped; nothing was built then.
    if (!network) return;
    // A watchdog: the service's threads must end within the limit, else the run fails here
    // rather than at the test runner's time-out.
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> hold(lock);
        // The predicate covers a shutdown that finishes before this thread starts to wait, as well
        // as a spurious wake-up: in both cases done decides, not the notification.
        if (!ended.wait_for(hold, kShutdownLimit, [&] { return done; })) {
            std::fprintf(stderr, "the network service did not shut down within %lld s: a thread hangs\n",
                         static_cast<long long>(kShutdownLimit.count()));
            std::abort();
        }
    });
    network->goOffline();
    // The document goes first because it was built on the session, and the session below goes
    // before the network it refers to.
    doc.reset();
    network->shutdown();
    {
        // Setting done under the lock keeps the change from falling between the watchdog's check
        // and its sleep, where the notification would be missed.
        std::lock_guard<std::mutex> hold(lock);
        done = true;
    }
    ended.notify_all();
    // The watchdog refers to local variables of this method, so it has to end before they do;
    // destroying a thread that was not joined would also terminate the program.
    watchdog.join();
    session.reset();
    network.reset();
    clockInUse.reset();
    // There is no simulator if startShow was not called. Asking after the shutdown also counts
    // errors that the closing connections caused.
    if (sim) {
        const long internalErrors = bridgesim::stateField(sim->command("stats"), "internal_errors");
        SUPPORT_EXPECT(internalErrors == 0) << "the simulator's own errors: " << internalErrors;
    }
}

void SimulatedShowBed::startShow(std::vector<std::string> simulatorOptions, int bridgeCount)
{
    simulatorOptions.insert(simulatorOptions.end(), {"--bridges", std::to_string(bridgeCount)});
    sim = std::make_unique<bridgesim::SimulatorProcess>(std::move(simulatorOptions));
    SUPPORT_ASSERT(sim->start()) << sim->error();
    const std::vector<std::string> addresses = sim->bridgeAddresses();
    SUPPORT_ASSERT(addresses.size() == static_cast<size_t>(bridgeCount)) << addresses.size() << " bridges";
    // Not reset per bridge: if kDefaultAmps had 4 entries, the second bridge would start at
    // kFirstSerial + 4.
    int serial = kFirstSerial;
    for (int b = 0; b < bridgeCount; ++b) {
        Bridge bridge;
        bridge.ip = addresses[b];
        // Subnets count from 1, so the bridge at index 0 gets subnet 1.
        SUPPORT_ASSERT(facade().addBridge(bridge.node, DEVICE_TYPE_NS::E_P21_RBX24E, b + 1));
        for (const bridgesim::SimAmp& amp : bridgesim::kDefaultAmps) {
            PA device;
            SUPPORT_ASSERT(facade().addDevice(device, amp.type, bridge.node));
            bridge.devices.push_back(device);
            bridge.serials.push_back(serial++);
        }
        bridges.push_back(bridge);
    }
}

void SimulatedShowBed::bringOnline(const std::string& password)
{
    doc->setSyncDirection(1);
    SUPPORT_ASSERT(doc->changeMode(CAppState::CMode(CAppState::CMode::ONLINE), false));
    SUPPORT_ASSERT(network->isOnline());
    std::vector<CPhysBridgeInfo> found;
    // More bridges than expected are accepted, since the loop below picks each one by its IP
    // address.
    SUPPORT_ASSERT(waitFor([&] { return facade().findBridges(found) && found.size() >= bridges.size(); }, 10s))
        << found.size() << " bridges found";
    for (const Bridge& bridge : bridges) {
        // Stays -1 when no bridge found has this address, so the assertion below fails for that
        // case too.
        int result = -1;
        for (const CPhysBridgeInfo& candidate : found)
            if (bridge.ip == candidate.m_strIPAddress.c_str())
                result = facade().connectBridge(bridge.node, candidate, CSTLString(password.c_str()));
        SUPPORT_ASSERT(result == CNetwork::RC_CONNECTED) << bridge.ip << ": connect result " << result;
    }
    // Each bridge has to be online before its devices are bound, and only bound devices are then
    // waited for.
    for (const Bridge& bridge : bridges) {
        SUPPORT_ASSERT(waitFor([&] { return intAt(bridge.node, I_CONN_STATE) == kOnline; })) << bridge.ip;
        SUPPORT_ASSERT(bindAll(bridge)) << bridge.ip;
    }
    for (const Bridge& bridge : bridges)
        for (const PA& device : bridge.devices)
            SUPPORT_ASSERT(waitFor([&] { return intAt(device, I_CONN_STATE) == kOnline; })) << bridge.ip;
    // One request is enough here. The condition empties the shell's list as it looks, which does
    // no harm because the loop below downloads to every device, whether or not it asked.
    SUPPORT_ASSERT(waitFor([&] { return shell.takeSyncRequests().size() > 0; })) << "bound devices ask to synchronise";
    for (const Bridge& bridge : bridges) {
        SUPPORT_ASSERT(facade().downloadNode(bridge.node, true)) << "the bridge's own settings";
        for (const PA& device : bridge.devices) {
            SUPPORT_ASSERT(facade().downloadNode(device, true));
            const int state = intAt(device, I_CONN_STATE);
            SUPPORT_ASSERT(state == kSynchronised) << "connection state " << state;
        }
    }
    // Drops requests that came in during the downloads, so that a later step does not take them
    // for new ones.
    shell.takeSyncRequests();
    const testsupport::Outcome agreed = onlineDevicesAgree();
    SUPPORT_ASSERT(agreed) << agreed.message();
}

void SimulatedShowBed::command(const std::string& line)
{
    const std::string answer = sim->command(line);
    // Tests for a prefix: an answer may carry more text after OK, but nothing before it.
    SUPPORT_ASSERT(answer.rfind("OK", 0) == 0u) << line << ": " << answer;
}

int SimulatedShowBed::simulatorCount(const std::string& name)
{
    return static_cast<int>(bridgesim::statsCount(sim->command("stats"), name));
}

// Makes one attempt, with a fresh search each time. Returns -1 when the search fails, -2 when it
// succeeds without finding this bridge's address, and otherwise the result of connectBridge, so
// that the message in reconnect tells these cases apart.
int SimulatedShowBed::connect(const Bridge& bridge, const std::string& password)
{
    std::vector<CPhysBridgeInfo> found;
    if (!facade().findBridges(found)) return -1;
    for (const CPhysBridgeInfo& candidate : found)
        if (bridge.ip == candidate.m_strIPAddress.c_str())
            return facade().connectBridge(bridge.node, candidate, CSTLString(password.c_str()));
    return -2;
}

testsupport::Outcome SimulatedShowBed::reconnect(const Bridge& bridge, const std::string& password,
                                                   std::chrono::milliseconds limit)
{
    int result = -1;
    // Searches and connects again until the bridge accepts. The limit bounds this step alone; the
    // waits further down use waitFor's default.
    if (!waitFor([&] { return (result = connect(bridge, password)) == CNetwork::RC_CONNECTED; }, limit))
        return testsupport::Outcome::failure() << "the bridge " << bridge.ip << " did not connect again: " << result;
    for (const PA& device : bridge.devices)
        if (!waitFor([&] { return intAt(device, I_CONN_STATE) >= kOnline; }))
            return testsupport::Outcome::failure() << "a device of " << bridge.ip << " did not come online again";
    // The user answers each device's request with a download.
    std::set<uint32_t> asked;
    // Each look empties the shell's list, so the addresses are gathered across looks: if one
    // device asks before the first look and another before the second, both count. A request is
    // reduced to its node address to compare with the device's.
    const auto allAsked = [&] {
        for (const PA& request : shell.takeSyncRequests()) asked.insert(request.nodeAddr().raw);
        for (const PA& device : bridge.devices)
            if (!asked.count(device.raw)) return false;
        return true;
    };
    if (!waitFor(allAsked)) return testsupport::Outcome::failure() << "a device back online did not ask to synchronise";
    if (!facade().downloadNode(bridge.node, true))
        return testsupport::Outcome::failure() << "the bridge " << bridge.ip << " took not its own settings";
    for (size_t i = 0; i < bridge.devices.size(); ++i) {
        bool done = false;
        // Two separate failures: downloadHonest fails when the report and the actual state
        // disagree, while done tells whether the download worked at all.
        if (auto honest = downloadHonest(bridge.devices[i], bridge.serials[i], done); !honest) return honest;
        if (!done) return testsupport::Outcome::failure() << "the download to " << bridge.serials[i] << " failed";
    }
    return testsupport::Outcome::success();
}

bool SimulatedShowBed::allOffline(const Bridge& bridge)
{
    for (const PA& device : bridge.devices)
        if (intAt(device, I_CONN_STATE) >= kOnline) return false;
    // Also true for a bridge without devices.
    return true;
}

bool SimulatedShowBed::bindAll(const Bridge& bridge)
{
    std::vector<CPhysDevInfo> physical;
    // Waits for the exact number, so that no binding is tried while amplifiers are still being
    // discovered.
    if (!waitFor([&] { return facade().getPhysDevices(physical, bridge.node) && physical.size() == bridge.devices.size(); }))
        return false;
    for (size_t i = 0; i < bridge.devices.size(); ++i) {
        CSTLString serial;
        // Serials are compared as text padded with zeros to eight digits: 1234 becomes 00001234.
        serial.format("%08d", bridge.serials[i]);
        bool bound = false;
        for (const CPhysDevInfo& amp : physical)
            if (amp.m_strSerialNo.isEqual(serial)) bound = facade().associateDevice(bridge.devices[i], amp.m_uniqueID);
        // Reached with false when no amplifier has the serial or when the facade refuses the
        // association.
        if (!bound) return false;
    }
    return true;
}

int SimulatedShowBed::intAt(const PA& node, int index)
{
    // The result of getProperty is ignored; a caller sees -1 when the call writes nothing.
    int value = -1;
    facade().getProperty(makePA(node, index), value);
    return value;
}

bool SimulatedShowBed::boolAt(const PA& node, int index)
{
    bool value = false;
    facade().getProperty(makePA(node, index), value);
    return value;
}

PA SimulatedShowBed::channel(const PA& device, int n)
{
    CSTLVector<PA> channels;
    facade().getChannels(channels, device);
    // Channels are numbered from 1, so n = 1 is channels[0]. A number outside the list, 0
    // included, gives PA_NONE.
    return n >= 1 && n <= channels.size() ? channels[n - 1] : PA_NONE;
}

bool SimulatedShowBed::setMute(const PA& device, int n, bool muted)
{
    // Writes the channel's individual mute, whereas model reads I_MUTE_IND_TOT, the value compared
    // with the amplifier. Solo is split the same way.
    return facade().setProperty(makePA(channel(device, n), I_MUTE_IND), muted);
}

bool SimulatedShowBed::setSolo(const PA& device, int n, bool soloed)
{
    return facade().setProperty(makePA(channel(device, n), I_SOLO_IND), soloed);
}

bool SimulatedShowBed::setPower(const PA& device, bool on)
{
    return facade().setProperty(makePA(device, I_DESIRED_PWR_ON), on);
}

SimulatedShowBed::AmpState SimulatedShowBed::amplifier(int serial)
{
    const std::string amp = nettest::amplifierState(sim->command("state"), serial);
    // An amplifier the simulator does not list comes back as a default AmpState, not as an error.
    if (amp.empty()) return {};
    const int channels = bridgesim::stateField(amp, "channels");
    AmpState result;
    // The mask keeps one bit per channel: with 4 channels it is (1 << 4) - 1 = 15, and higher bits
    // are dropped.
    result.mute = bridgesim::stateField(amp, "mute") & ((1 << channels) - 1);
    // The solo frame carries 1 for a channel that is not soloed.
    result.solo = ~bridgesim::stateField(amp, "solo") & ((1 << channels) - 1);
    result.powered = bridgesim::stateField(amp, "powered");
    return result;
}

SimulatedShowBed::AmpState SimulatedShowBed::model(const PA& device)
{
    CSTLVector<PA> channels;
    facade().getChannels(channels, device);
    // Builds the same layout as amplifier, with bit c for the channel at index c, so the two can
    // be compared with ==. Power is the desired state, not a measured one.
    AmpState result{0, 0, boolAt(device, I_DESIRED_PWR_ON) ? 1 : 0};
    for (int32_t c = 0; c < channels.size(); ++c) {
        result.mute |= boolAt(channels[c], I_MUTE_IND_TOT) ? 1 << c : 0;
        result.solo |= boolAt(channels[c], I_SOLO_TOT) ? 1 << c : 0;
    }
    return result;
}

testsupport::Outcome SimulatedShowBed::onlineDevicesAgree(std::chrono::milliseconds limit)
{
    // One deadline is shared by all devices: with a limit of 5 s, if the first takes 3 s to agree,
    // about 2 s remain for the rest.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (const Bridge& bridge : bridges)
        for (size_t i = 0; i < bridge.devices.size(); ++i) {
            const PA device = bridge.devices[i];
            const auto agrees = [&] {
                // A device below kOnline passes without comparison, since the model may have
                // changed while it could not be reached. Both sides are read afresh at each look.
                return intAt(device, I_CONN_STATE) < kOnline || model(device) == amplifier(bridge.serials[i]);
            };
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // The remaining time turns negative once the deadline has passed, so it is clamped to
            // 0 for the devices still to be checked.
            if (!waitFor(agrees, std::max(left, std::chrono::milliseconds(0))))
                return testsupport::Outcome::failure() << "amplifier " << bridge.serials[i] << " holds "
                                                     << describe(amplifier(bridge.serials[i])) << ", the model wants "
                                                     << describe(model(device));
        }
    return testsupport::Outcome::success();
}

// Success means that the report matches the facts, not that the download worked: a refused
// download that leaves the device unsynchronised is a success with done false. Callers have to
// check both.
testsupport::Outcome SimulatedShowBed::downloadHonest(const PA& device, const int serial, bool& done)
{
    done = facade().downloadNode(device, true);
    if (done) {
        // Carried out before the download returned: no wait.
        const AmpState held = amplifier(serial);
        if (!(held == model(device)))
            return testsupport::Outcome::failure() << "a download reported done, but amplifier " << serial << " holds "
                                                 << describe(held) << " and the model wants " << describe(model(device));
        if (intAt(device, I_CONN_STATE) != kSynchronised)
            return testsupport::Outcome::failure() << "a download done without the synchronised state";
    } else if (intAt(device, I_CONN_STATE) == kSynchronised) {
        return testsupport::Outcome::failure() << "a failed download left amplifier " << serial << " marked synchronised";
    }
    return testsupport::Outcome::success();
}

testsupport::Outcome SimulatedShowBed::answerSyncRequests()
{
    // The list is taken once, so requests that arrive during these downloads stay in the shell for
    // the next call. A device that asked twice is downloaded twice.
    for (const PA& request : shell.takeSyncRequests())
        for (const Bridge& bridge : bridges)
            for (size_t i = 0; i < bridge.devices.size(); ++i) {
                // A request for a node that is not a device of the show, such as a bridge, matches
                // nothing and is passed over.
                if (bridge.devices[i] != request.nodeAddr()) continue;
                bool done = false;
                if (auto honest = downloadHonest(bridge.devices[i], bridge.serials[i], done); !honest) return honest;
                if (!done) return testsupport::Outcome::failure() << "the download to " << bridge.serials[i] << " failed";
            }
    return testsupport::Outcome::success();
}

// The condition may run many times, so one with side effects, such as taking the sync requests,
// has to keep what it learned between runs.
bool SimulatedShowBed::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    return testsupport::eventually(condition, limit, 20ms);
}

} // namespace doctest
