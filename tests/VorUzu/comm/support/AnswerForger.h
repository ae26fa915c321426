#pragma once
// A forger of availability answers on the loopback: from many loopback addresses of its own it
// sends answers to an adapter's listener at a set rate, and counts what the program sends back
// to each of its addresses (acknowledgements, end-of-query messages, connect requests, which
// carry the password) and to the third parties its answers may name. Bounded in datagrams and in time; stopped when destroyed.
//
// Its answers describe a supported bridge of the given subnet, as a forger copying a real
// bridge's answer would, so that nothing but discovery's own rules keeps them out.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace forgery {

class CAnswerForger {
public:
    enum class EMode {
        NEW_IDENTITIES,  // every answer a new identity, from its own address
        REPEATS,         // the given identities, address i always the i-th (modulo their count)
        MISADDRESSED,    // every answer a new identity, naming a third party at offset 4
    };
    struct CSettings {
        uint32_t adapter = 0x7F000001;    // where the answers go (its port 65102)
        size_t senders = 400;             // addresses 127.1.0.1 and up
        uint32_t perSecond = 16000;       // answers a second over all addresses; 0: as fast as
                                          // one thread sends, up to `most` answers
        size_t most = 400000;             // answers at full speed
        EMode mode = EMode::NEW_IDENTITIES;
        std::vector<uint32_t> identities; // for REPEATS
        uint32_t firstIdentity = 9000000; // for new identities
        uint32_t subnet = 1;
        uint32_t seconds = 30;            // the forger stops by itself after this long
    };
    static constexpr uint32_t FIRST_SENDER = 0x7F010001;  // 127.1.0.1
    static constexpr uint32_t FIRST_THIRD_PARTY = 0x7F090001;  // 127.9.0.1: named, never sending

    explicit CAnswerForger(CSettings settings);
    ~CAnswerForger();
    CAnswerForger(const CAnswerForger&) = delete;
    CAnswerForger& operator=(const CAnswerForger&) = delete;

    // Whether every address could be bound (the sockets it needs may exceed the open-file limit).
    bool ready() const { return m_ready; }
    void start();
    void stop();

    size_t sent() const { return m_sent.load(std::memory_order_acquire); }
    // What the program sent to the forger's own addresses, over all and the most to one address.
    size_t acks() const { return m_acks.load(std::memory_order_acquire); }
    size_t mostAcksToOneAddress() const;
    size_t queryDone() const { return m_done.load(std::memory_order_acquire); }
    size_t connectRequests() const { return m_connects.load(std::memory_order_acquire); }
    // End-of-query messages to the third parties that the answers named.
    size_t queryDoneToThirdParties() const { return m_thirdPartyDone.load(std::memory_order_acquire); }
    // Zeroes the counts (between two queries).
    void resetCounts();

private:
    void send();
    void receive();
    uint32_t senderAddress(size_t index) const { return FIRST_SENDER + static_cast<uint32_t>(index); }

    CSettings m_settings;
    std::vector<int> m_senders;
    std::vector<int> m_thirdParties;
    int m_epoll = -1;
    bool m_ready = false;
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_sent{0};
    std::atomic<size_t> m_acks{0};
    std::atomic<size_t> m_done{0};
    std::atomic<size_t> m_connects{0};
    std::atomic<size_t> m_thirdPartyDone{0};
    mutable std::mutex m_countLock;
    std::unordered_map<uint32_t, size_t> m_acksByAddress;  // under m_countLock
    std::thread m_sender;
    std::thread m_receiver;
};

} // namespace forgery
