/*
 * Carries meter messages from the processing thread to the meter-data readers through a double
 * buffer. The writer fills and lays out the back set without the lock, then takes it briefly to
 * fold the set into unread front data or to flip the buffers. Readers work on the front set under
 * that lock, first agreeing on the address list version and then taking what their sequence
 * numbers have not seen. The overloads for taking changes all end in take.
 */
#include "VorUzu/comm/BridgeMDS.h"

#include "VorUzu/comm/BridgeRefusals.h"
#include "VorUzu/comm/CmdExecuter.h"
#include "VorUzu/comm/IMDSProcessor.h"
#include "VorUzu/model/IMeterDataService.h"
#include "core/Trace.h"

#include <mutex>

CBridgeMDS::CBridgeMDS(IMDSProcessor* processor) : m_pProcessor(processor)
{
}

CBridgeMDS::~CBridgeMDS()
{
    // The service holds a plain pointer to this object, so it must be unregistered before the
    // members go.
    disconnectService();
}

bool CBridgeMDS::connectService(IMeterDataService* service)
{
    if (m_pService != nullptr || service == nullptr)
        return false;
    m_pService = service;
    // A refusal clears the pointer again, so that a later connect can try once more.
    if (!service->addProvider(this)) {
        m_pService = nullptr;
        return false;
    }
    return true;
}

bool CBridgeMDS::disconnectService()
{
    if (m_pService == nullptr)
        return false;
    m_pService->removeProvider(this);
    m_pService = nullptr;
    return true;
}

void CBridgeMDS::reset()
{
    {
        // Only the front set is shared with readers and needs the lock; the back set belongs to
        // the writer. The last stamp and the count of mismatched pairs are kept.
        std::lock_guard<CGenericMutex> guard(m_buffer.getLock());
        m_buffer.getFront().reset();
    }
    m_buffer.getBack().reset();
}

void CBridgeMDS::putIndicatorData(const CIndicatorDataMsg& indicator, const CFastMeterDataMsg* fastMeter)
{
    // Both parts of a set share one layout, so a fast meter message of another topology must not
    // be joined to this indicator message.
    if (fastMeter != nullptr && fastMeter->getTopologyKey() != indicator.getTopologyKey())
        fastMeter = nullptr;
    put(fastMeter, &indicator);
}

void CBridgeMDS::putFastMeterData(const CFastMeterDataMsg& fastMeter)
{
    put(&fastMeter, nullptr);
}

void CBridgeMDS::takeFrom(CCmdExecuter& executer)
{
    // The queued messages are moved out, not copied: their records are read once, by the store
    // into the back buffer.
    if (executer.takeIndicatorData(m_takenIndicator)) {
        // The indicator is taken first because its topology key decides which fast meter message
        // may go with it. Without a match it goes alone.
        const bool pair = executer.takeFastMeterData(m_takenFastMeter, m_takenIndicator.getTopologyKey());
        putIndicatorData(m_takenIndicator, pair ? &m_takenFastMeter : nullptr);
    } else if (executer.takeFastMeterData(m_takenFastMeter)) {
        putFastMeterData(m_takenFastMeter);
    }
}

// Either pointer may be null, but a fast meter message given with an indicator is laid out by the
// indicator's key and record count. With 8 indicator records and 6 fast meter records, the set is
// prepared for 8, the fast part is refused and the indicator part still goes on.
void CBridgeMDS::put(const CFastMeterDataMsg* fastMeter, const CIndicatorDataMsg* indicator)
{
    CMDProcSet& back = m_buffer.getBack();
    if (indicator != nullptr) {
        back.prepare(indicator->getTopologyKey(), static_cast<uint32_t>(indicator->getRecords().getCount()));
        back.setIndicatorData(indicator->getSeqNr(), indicator->getRecords());
        if (fastMeter != nullptr && !back.setFastMeterData(fastMeter->getSeqNr(), fastMeter->getRecords())) {
            // The pair's messages disagree on how many amplifiers there are: the indicator
            // message lays out the positions, the fast meter message is refused.
            const uint32_t refused = m_nMismatchedPairs.fetch_add(1, std::memory_order_relaxed) + 1;
            if (isRefusalTraced(refused))
                trace("\nCBridgeMDS: fast meter record count differs from its indicator's (%u so far)", refused);
        }
    } else if (fastMeter != nullptr) {
        back.prepare(fastMeter->getTopologyKey(), static_cast<uint32_t>(fastMeter->getRecords().getCount()));
        back.setFastMeterData(fastMeter->getSeqNr(), fastMeter->getRecords());
    }
    // With neither part new there is nothing to offer, and the front set stays untouched.
    if (!back.isNewFast() && !back.isNewIndicator())
        return;
    // Data of another topology, or with nobody to lay it out, is not offered.
    if (m_pProcessor == nullptr || m_pProcessor->process(back) != IMDSProcessor::PROCESS_OK)
        return;

    std::lock_guard<CGenericMutex> guard(m_buffer.getLock());
    CMDProcSet& front = m_buffer.getFront();
    // Unread front data is kept by folding the new set into it, and then no flip follows. If the
    // merge is refused, the code goes on and the new set replaces the front.
    if (front.hasUnreadData() && front.merge(back, m_nLastStamp))
        return;
    // The stamps are set by comparison with the front set, so this must come before the flip,
    // while front is still what readers last saw.
    back.stampAfter(front, m_nLastStamp, m_nPartsRead);
    m_buffer.flip();
}

uint32_t CBridgeMDS::getListVersion()
{
    // The same version getAddressList gives, without copying a list.
    std::lock_guard<CGenericMutex> guard(m_buffer.getLock());
    const CMDProcSet& front = m_buffer.getFront();
    // Unread data still belongs to the list it was laid out for, so its version counts until it is
    // taken; after that the processor's current list does.
    if (front.hasUnreadData())
        return front.getVersion();
    return m_pProcessor != nullptr ? m_pProcessor->getListVersion() : 0;
}

void CBridgeMDS::getAddressList(uint32_t& version, CSTLVector<tagPROP_ADDR_BF>& addresses)
{
    std::lock_guard<CGenericMutex> guard(m_buffer.getLock());
    const CMDProcSet& front = m_buffer.getFront();
    if (front.hasUnreadData()) {
        // The list and its version come out under one lock, so they belong together.
        front.getAddresses(version, addresses);
    } else if (m_pProcessor != nullptr) {
        m_pProcessor->getAddressList(version, addresses);
    } else {
        version = 0;
        addresses.resize(0);
    }
}

int CBridgeMDS::getChangeState(uint32_t version, uint32_t& fastSequence, uint32_t& indicatorSequence,
                               const std::vector<IMeterDataService::CMDValue*>& outputs)
{
    uint32_t changedWords = 0;
    return takeChanges(version, fastSequence, indicatorSequence, outputs, changedWords);
}

int CBridgeMDS::takeChanges(uint32_t version, uint32_t& fastSequence, uint32_t& indicatorSequence,
                            const std::vector<IMeterDataService::CMDValue*>& outputs, uint32_t& changedWords)
{
    return takeChangesCopying(version, fastSequence, indicatorSequence, outputs, changedWords, true, true);
}

int CBridgeMDS::takeChangesCopying(uint32_t version, uint32_t& fastSequence, uint32_t& indicatorSequence,
                                   const std::vector<IMeterDataService::CMDValue*>& outputs, uint32_t& changedWords,
                                   bool fastWords, bool indicatorWords)
{
    // A reader that keeps no stamps copies whatever is new to it.
    CCopiedStamps unknown;
    return takeChangesStamped(version, fastSequence, indicatorSequence, outputs, changedWords, fastWords,
                              indicatorWords, unknown);
}

int CBridgeMDS::takeChangesStamped(uint32_t version, uint32_t& fastSequence, uint32_t& indicatorSequence,
                                   const std::vector<IMeterDataService::CMDValue*>& outputs, uint32_t& changedWords,
                                   bool fastWords, bool indicatorWords, CCopiedStamps& copied)
{
    // An empty output list tells take that the part's words are not wanted, though its sequence is
    // still handled.
    static const std::vector<IMeterDataService::CMDValue*> none;
    return take(version, fastSequence, indicatorSequence, fastWords ? outputs : none,
                indicatorWords ? outputs : none, changedWords, copied);
}

int CBridgeMDS::take(uint32_t version, uint32_t& fastSequence, uint32_t& indicatorSequence,
                     const std::vector<IMeterDataService::CMDValue*>& fastOutputs,
                     const std::vector<IMeterDataService::CMDValue*>& indicatorOutputs, uint32_t& changedWords,
                     CCopiedStamps& copied)
{
    // Cleared first, so the early returns below report no changed words.
    changedWords = 0;
    std::lock_guard<CGenericMutex> guard(m_buffer.getLock());
    // Recorded for the writer's next stampAfter, which runs under the same lock. If only fast
    // outputs are given, only the fast meter bit is set.
    m_nPartsRead = (fastOutputs.empty() ? 0u : IMeterDataService::READS_FAST_METER_WORDS)
                   | (indicatorOutputs.empty() ? 0u : IMeterDataService::READS_INDICATOR_WORDS);
    CMDProcSet& front = m_buffer.getFront();
    if (!front.hasUnreadData()) {
        // getListVersion takes the buffer's lock again while it is held here, so that lock must
        // allow the same thread to enter twice.
        if (version != getListVersion())
            return CHANGE_STALE_LIST;
        // Data that another set has taken is still new to a reader whose sequence differs; a
        // single reader's sequence equals what it took, so for it nothing is new here.
        if (front.getVersion() != version)
            return CHANGE_NONE;
    } else if (front.getVersion() != version) {
        // The unread words are laid out for another address list. The reader has to fetch that
        // list before it can take them, and they stay unread until then.
        return CHANGE_STALE_LIST;
    }
    bool fastFlags = false;
    bool indicatorWords = false;
    // Both takes run before the results are combined, so a new fast part cannot keep the indicator
    // part from being taken.
    const bool fast = front.takeFast(fastSequence, copied.fast, fastOutputs, fastFlags);
    const bool indicator = front.takeIndicator(indicatorSequence, copied.indicator, indicatorOutputs, indicatorWords);
    // These bits come from the parts' own flags, apart from the return value, which tells which
    // parts were new to this reader.
    changedWords = (fastFlags ? WORDS_FAST_FLAGS : 0u) | (indicatorWords ? WORDS_INDICATOR : 0u);
    if (fast && indicator)
        return CHANGE_BOTH;
    if (fast)
        return CHANGE_FAST;
    return indicator ? CHANGE_INDICATOR : CHANGE_NONE;
}
