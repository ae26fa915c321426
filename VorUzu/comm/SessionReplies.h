#pragma once
// The message ids of the replies a running session acts on: "still working" restarts its clocks,
// the others end it. Replies of any other id are never waited for.
#include <cstdint>

namespace sessionreplies {

constexpr uint32_t STILL_WORKING = 1;

inline bool endsSession(uint32_t msgId)
{
    switch (msgId) {
    case 2: case 3: case 4: case 8: case 9: case 10: case 14:
        return true;
    default:
        return false;
    }
}

inline bool isSessionReply(uint32_t msgId)
{
    return msgId == STILL_WORKING || endsSession(msgId);
}

} // namespace sessionreplies
