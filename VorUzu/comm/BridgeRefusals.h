#pragma once
// What one bridge connection refused or threw away since it was made, so the user can be told
// that a bridge (or someone sending from its address) sent content the program would not take.
// A hostile or broken peer can make any of these rise by thousands a second: refusals are
// counted, and traced only on the first and then on every REFUSAL_TRACE_EVERY-th, with the
// count, so a flood cannot flood the trace.
#include <cstdint>

struct CBridgeRefusals {
    uint32_t unaskedReplies = 0;       // replies that answer no request in flight
    uint32_t undecodableMessages = 0;  // status or meter messages whose content does not decode
    uint32_t repliesOverflowed = 0;    // replies dropped because the reply queue was full
    uint32_t statusSuperseded = 0;     // bridge statuses replaced by a later one before they were read
    uint32_t meterDataOverflowed = 0;  // meter messages dropped because the meter queue was full
};

inline constexpr uint32_t REFUSAL_TRACE_EVERY = 1000;

// Whether the refusal that made a counter reach this count gets a trace line.
inline constexpr bool isRefusalTraced(uint32_t count)
{
    return count == 1 || count % REFUSAL_TRACE_EVERY == 0;
}
