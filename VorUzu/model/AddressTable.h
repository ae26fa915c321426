#pragma once
// A table of values by 32-bit address, for the dispatch's look-ups of the addresses a change
// may concern: open addressing with linear probing over a power-of-two array at most three
// quarters full. A look-up is a multiplication and a load or two of adjacent keys, where a
// standard unordered map divides by a prime and follows two pointers into nodes spread over the
// heap; in a tree of 30,000 channels those misses were most of a change's cost.
//
// The keys are held apart from the values, sixteen to a cache line, and the addresses that
// differ only in the low bits of the channel number (an amplifier's node and its channels) go
// to neighbouring places: a group's members are announced in the order of their addresses, so
// the look-ups of one amplifier's channels share the lines they load.
//
// One key is never stored: it marks a free place (the address that names no node). A value
// stays where it is until the table grows (an insertion of a new key) or a key is erased: a
// caller that holds a value across either looks it up again.
#include <cstdint>
#include <utility>
#include <vector>

template <typename Value>
class CAddressTable {
public:
    static constexpr uint32_t FREE = UINT32_MAX;

    size_t size() const { return m_nUsed; }

    Value* find(uint32_t key)
    {
        if (m_keys.empty())
            return nullptr;
        for (size_t at = home(key);; at = next(at)) {
            if (m_keys[at] == key)
                return &m_values[at];
            if (m_keys[at] == FREE)
                return nullptr;
        }
    }
    const Value* find(uint32_t key) const { return const_cast<CAddressTable*>(this)->find(key); }

    // The value of the key, made (value-initialised) when there was none; whether it was made.
    std::pair<Value*, bool> tryEmplace(uint32_t key)
    {
        if (Value* found = find(key))
            return {found, false};
        if ((m_nUsed + 1) * 4 > m_keys.size() * 3)
            grow();
        const size_t at = freePlaceFor(key);
        m_keys[at] = key;
        m_values[at] = Value{};
        ++m_nUsed;
        return {&m_values[at], true};
    }

    bool erase(uint32_t key)
    {
        if (m_keys.empty())
            return false;
        size_t at = home(key);
        while (m_keys[at] != key) {
            if (m_keys[at] == FREE)
                return false;
            at = next(at);
        }
        // Moves back each later key of the run that may stand where the erased one stood, so
        // that no probe meets a free place before its key.
        for (size_t later = next(at); m_keys[later] != FREE; later = next(later)) {
            const size_t wanted = home(m_keys[later]);
            const bool staysAfter = at <= later ? (at < wanted && wanted <= later) : (at < wanted || wanted <= later);
            if (staysAfter)
                continue;
            m_keys[at] = m_keys[later];
            m_values[at] = std::move(m_values[later]);
            at = later;
        }
        m_keys[at] = FREE;
        m_values[at] = Value{};
        --m_nUsed;
        return true;
    }

    template <typename Visit>
    void forEach(Visit visit) const
    {
        for (size_t at = 0; at < m_keys.size(); ++at) {
            if (m_keys[at] != FREE)
                visit(m_keys[at], m_values[at]);
        }
    }

    // Erases every key whose value the test refuses to keep; the test may change the value.
    template <typename Keep>
    void keepOnly(Keep keep)
    {
        rebuild(m_keys.size(), keep);
    }

private:
    // The channel bits that stay out of the hash and are added to its place instead.
    static constexpr uint32_t NEIGHBOUR_SHIFT = 10;
    static constexpr uint32_t NEIGHBOUR_BITS = 0xFu << NEIGHBOUR_SHIFT;

    size_t next(size_t at) const { return (at + 1) & (m_keys.size() - 1); }
    // Fibonacci hashing of the key without its neighbour bits, which then step from there.
    size_t home(uint32_t key) const
    {
        const uint64_t spread = (uint64_t{key & ~NEIGHBOUR_BITS} * 0x9E3779B97F4A7C15ull) >> m_shift;
        return static_cast<size_t>(spread + ((key & NEIGHBOUR_BITS) >> NEIGHBOUR_SHIFT)) & (m_keys.size() - 1);
    }
    size_t freePlaceFor(uint32_t key) const
    {
        size_t at = home(key);
        while (m_keys[at] != FREE)
            at = next(at);
        return at;
    }
    void grow() { rebuild(m_keys.empty() ? 16 : m_keys.size() * 2, [](uint32_t, Value&) { return true; }); }
    template <typename Keep>
    void rebuild(size_t capacity, Keep keep)
    {
        std::vector<uint32_t> keys = std::move(m_keys);
        std::vector<Value> values = std::move(m_values);
        m_keys.assign(capacity, FREE);
        m_values.clear();
        m_values.resize(capacity);
        m_shift = 64;
        for (size_t c = capacity; c > 1; c /= 2)
            --m_shift;
        m_nUsed = 0;
        for (size_t at = 0; at < keys.size(); ++at) {
            if (keys[at] == FREE || !keep(keys[at], values[at]))
                continue;
            const size_t place = freePlaceFor(keys[at]);
            m_keys[place] = keys[at];
            m_values[place] = std::move(values[at]);
            ++m_nUsed;
        }
    }

    std::vector<uint32_t> m_keys;
    std::vector<Value> m_values;
    size_t m_nUsed = 0;
    // 64 less the power of two of the capacity.
    unsigned m_shift = 64;
};
