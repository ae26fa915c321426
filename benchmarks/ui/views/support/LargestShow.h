#pragma once
// What the views' benchmarks of the largest configuration share: the offscreen application, a
// check that stops the run when a step fails, and the show itself (63 bridges of 60
// eight-channel amplifiers in a document over a network service of its own, saved once to a
// file that the rounds open again).
#include <chrono>
#include <cstddef>
#include <filesystem>

#include "VorUzu/Network.h"
#include "document/NetworkSession.h"
#include "document/TarnixDoc.h"
#include "platform/Clock.h"
#include "tests/document/support/ScriptedShell.h"

class QApplication;

namespace viewbench {

using Clock = std::chrono::steady_clock;

constexpr int BRIDGES = 63;
constexpr int DEVICES = 60;

// The application on Qt's offscreen platform with the project's fonts, made once.
QApplication& offscreenApplication();
// Ends the run at once when a step failed: a figure of a broken run means nothing.
void require(bool ok);
double millisecondsSince(Clock::time_point start);
// The bytes the heap holds for the program now, after giving back what it can.
size_t heapInUse();

// A network service of its own, ready before the document's facade subscribes to it; the
// Ethernet slot is the loopback's only, and it stays offline.
class InitialisedNetwork {
public:
    explicit InitialisedNetwork(platform::IClock& clock);
    ~InitialisedNetwork();
    InitialisedNetwork(const InitialisedNetwork&) = delete;
    InitialisedNetwork& operator=(const InitialisedNetwork&) = delete;
    CNetwork& network() { return m_network; }

private:
    CNetwork m_network;
};

// The document holding the largest configuration, saved to a file of the benchmark's own
// folder (removed with the show).
class LargestShow {
public:
    explicit LargestShow(const char* benchmark);
    ~LargestShow();
    LargestShow(const LargestShow&) = delete;
    LargestShow& operator=(const LargestShow&) = delete;

    CTarnixDoc& doc() { return m_doc; }
    const std::filesystem::path& folder() const { return m_folder; }
    const std::filesystem::path& path() const { return m_path; }

private:
    platform::TestClock m_clock;
    std::filesystem::path m_folder;
    InitialisedNetwork m_network;
    CNetworkSession m_session;
    doctest::ScriptedShell m_shell;
    CTarnixDoc m_doc;
    std::filesystem::path m_path;
};

} // namespace viewbench
