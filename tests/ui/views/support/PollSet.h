#pragma once
// A poll set as the poll engine hands it to the lists: eight channel records per device, in
// device order, every one present with words of 0 until a test sets them.
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <vector>

#include "VorUzu/model/IMeterDataService.h"

namespace liststest {

class PollSet {
public:
    explicit PollSet(const std::vector<tagPROP_ADDR_BF>& devices)
    {
        for (const tagPROP_ADDR_BF& device : devices)
            for (uint32_t channel = 1; channel <= 8; ++channel) {
                IMeterDataService::CMDValue record;
                record.address = withChannel(device, channel);
                record.present = true;
                m_records.push_back(record);
            }
        for (IMeterDataService::CMDValue& record : m_records)
            m_pointers.push_back(&record);
        m_handle.values = &m_pointers;
    }
    PollSet(const PollSet&) = delete;
    PollSet& operator=(const PollSet&) = delete;

    IMeterDataService::CMDValue& at(const tagPROP_ADDR_BF& device, uint32_t channel)
    {
        for (IMeterDataService::CMDValue& record : m_records)
            if (record.address == withChannel(device, channel))
                return record;
        throw std::out_of_range("no such channel in the set");
    }
    // Every channel of the device gets the word.
    void setWord(const tagPROP_ADDR_BF& device, uint32_t word)
    {
        for (uint32_t channel = 1; channel <= 8; ++channel)
            at(device, channel).indicatorWord = word;
    }
    void setWords(uint32_t word)
    {
        for (IMeterDataService::CMDValue& record : m_records)
            record.indicatorWord = word;
    }
    const std::vector<IMeterDataService::CMDValue*>& records() const { return m_pointers; }
    IMeterDataService::CSetHandle* handle() { return &m_handle; }

private:
    std::deque<IMeterDataService::CMDValue> m_records;
    std::vector<IMeterDataService::CMDValue*> m_pointers;
    IMeterDataService::CSetHandle m_handle;
};

} // namespace liststest
