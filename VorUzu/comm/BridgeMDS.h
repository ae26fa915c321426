#pragma once
// The meter-data supplier of one bridge. The bridge's processing step puts each fast meter and
// indicator message (or a pair of one of each with the same topology key) into the back buffer
// of a double buffer, where the processor (the bridge's binding hub) lays it out per meter
// address and the bound devices decode their records; the buffer is then offered to the
// meter-data service, which copies the words into its records on its refresh. The receiving
// side never waits for a reader longer than a swap or a fold.
//
// When new data arrives before the reader has taken what is offered, it is folded into the
// offered buffer (flags OR-ed, levels and the 2-bit indicator field at their peak), so nothing
// raised between two reads is lost.
//
// Lock order: the meter-data service's lock before this buffer's lock, never the reverse; so no
// operation here calls the service while holding the buffer's lock.
#include "VorUzu/comm/FastMeterDataMsg.h"
#include "VorUzu/comm/IMeterDataSupplier.h"
#include "VorUzu/comm/IndicatorDataMsg.h"
#include "VorUzu/comm/MDProcSet.h"
#include "VorUzu/comm/TSDblBuff.h"

#include <atomic>
#include <cstdint>

class CCmdExecuter;
class IMDSProcessor;
class IMeterDataService;

class CBridgeMDS : public IMeterDataSupplier {
public:
    // The processor is not owned; without one no data is offered.
    explicit CBridgeMDS(IMDSProcessor* processor);
    ~CBridgeMDS() override;
    CBridgeMDS(const CBridgeMDS&) = delete;
    CBridgeMDS& operator=(const CBridgeMDS&) = delete;

    // Registers with the service as a provider; false when already registered.
    bool connectService(IMeterDataService* service);
    // False when not registered.
    bool disconnectService();
    // Empties both buffers. Must not overlap a put: its callers keep the two apart.
    void reset();

    // The writer's side, on the processing thread. An indicator message with the fast meter
    // message of the same topology key (a fast meter message of another key is dropped).
    void putIndicatorData(const CIndicatorDataMsg& indicator, const CFastMeterDataMsg* fastMeter);
    void putFastMeterData(const CFastMeterDataMsg& fastMeter);
    // The bridge's processing step: the oldest indicator message the executer holds, with its
    // oldest fast meter message when their topology keys agree, else the oldest fast meter
    // message alone, is put here and taken from the executer's queues.
    void takeFrom(CCmdExecuter& executer);

    uint32_t getListVersion() override;
    std::span<const std::byte> getOwnBytes() const override { return std::as_bytes(std::span<const CBridgeMDS, 1>(this, 1)); }
    void getAddressList(uint32_t& version, CSTLVector<tagPROP_ADDR_BF>& addresses) override;
    int getChangeState(uint32_t version, uint32_t& fastSequence, uint32_t& indicatorSequence,
                       const std::vector<IMeterDataService::CMDValue*>& outputs) override;
    int takeChanges(uint32_t version, uint32_t& fastSequence, uint32_t& indicatorSequence,
                    const std::vector<IMeterDataService::CMDValue*>& outputs, uint32_t& changedWords) override;
    int takeChangesCopying(uint32_t version, uint32_t& fastSequence, uint32_t& indicatorSequence,
                           const std::vector<IMeterDataService::CMDValue*>& outputs, uint32_t& changedWords,
                           bool fastWords, bool indicatorWords) override;
    int takeChangesStamped(uint32_t version, uint32_t& fastSequence, uint32_t& indicatorSequence,
                           const std::vector<IMeterDataService::CMDValue*>& outputs, uint32_t& changedWords,
                           bool fastWords, bool indicatorWords, CCopiedStamps& copied) override;

    // Fast meter messages refused because their record count differed from their indicator
    // message's.
    uint32_t getMismatchedPairs() const { return m_nMismatchedPairs.load(std::memory_order_relaxed); }

private:
    void put(const CFastMeterDataMsg* fastMeter, const CIndicatorDataMsg* indicator);
    // The take of both parts, each part's words copied into its outputs (none: taken alone)
    // unless they are the words of the reader's copied stamp.
    int take(uint32_t version, uint32_t& fastSequence, uint32_t& indicatorSequence,
             const std::vector<IMeterDataService::CMDValue*>& fastOutputs,
             const std::vector<IMeterDataService::CMDValue*>& indicatorOutputs, uint32_t& changedWords,
             CCopiedStamps& copied);

    IMeterDataService* m_pService = nullptr;
    CTSDblBuff<CMDProcSet> m_buffer;
    IMDSProcessor* m_pProcessor;
    // The messages takeFrom moved out of the executer's queues; their records' room goes back to
    // the queues with the next messages taken.
    CIndicatorDataMsg m_takenIndicator;
    CFastMeterDataMsg m_takenFastMeter;
    std::atomic<uint32_t> m_nMismatchedPairs{0};
    // The last stamp given to the words of either buffer; the processing thread's.
    uint64_t m_nLastStamp = 0;
    // The parts (IMeterDataService::READS_*) whose words the last take copied, under the
    // buffer's lock: only their words are compared to keep a stamp. Another reader's parts only
    // cost it a copy.
    uint32_t m_nPartsRead = 0;
};
