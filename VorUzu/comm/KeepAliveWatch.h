#pragma once
// The keep-alive bookkeeping of a bridge connection: the bridge answers every "@P9@" with
// "@P21@", and a connection whose answers have been missing for more than 10 s is lost. Time is
// read by the caller from the program's clock and passed in, so the rule is checked on its own.
#include <cstddef>
#include <cstdint>

class CKeepAliveWatch {
public:
    // Loss limit and read pacing in units of 10 ms.
    static constexpr uint32_t LOSS_LIMIT = 1000;
    static constexpr int32_t READ_PACING = 50;
    static constexpr int32_t SEND_PERIOD = 100;
    // The request, NUL included.
    static constexpr char REQUEST[] = "@P9@";
    static constexpr size_t REQUEST_LENGTH = 5;

    explicit CKeepAliveWatch(uint32_t now) : m_lastAnswer(now) {}

    // True when the bytes read, up to their first NUL (all of them without one), are the answer.
    // Two answers read together therefore count as one.
    static bool isAnswer(const uint8_t* bytes, size_t length);

    void noteAnswer(uint32_t now) { m_lastAnswer = now; }
    // More than 10 s since the last answer. The millisecond difference is taken before it is
    // divided, so the rule holds across the wrap of the counter.
    bool isLost(uint32_t now) const { return (now - m_lastAnswer) / 10 > LOSS_LIMIT; }

private:
    uint32_t m_lastAnswer;
};
