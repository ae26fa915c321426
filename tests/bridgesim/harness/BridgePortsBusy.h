#pragma once

#include <cstdlib>

#include <gtest/gtest.h>

// What a test does when it finds the bridge protocol's fixed ports taken. On the host's loopback
// another program may hold them, so the test is skipped and says why. In a network namespace of
// its own (tests/in-own-netns.sh marks it) nothing else can hold them: a taken port there is a
// fault of the run itself and fails the test, so a busy machine never passes by skipping.
namespace bridgesim {

inline bool inOwnNetworkNamespace()
{
    return std::getenv("VOLMARA_OWN_NETNS") != nullptr;
}

} // namespace bridgesim

#define VOLMARA_BRIDGE_PORTS_BUSY(why)                                                             \
    do {                                                                                           \
        if (::bridgesim::inOwnNetworkNamespace())                                                  \
            GTEST_FAIL() << why;                                                                   \
        else                                                                                       \
            GTEST_SKIP() << why;                                                                   \
    } while (0)
