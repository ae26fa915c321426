#pragma once
// The program's vector: an IVector over one contiguous standard-library vector. A value type.
//
// Archive form (serialize): the class header ("CSTLVector", version 1), the element count as a
// 32-bit unsigned value through the archive's typed write, then, when the count is above 0, the
// elements as one raw block in the host's (little-endian) byte order, also in the network
// archive. Only plain values have a raw form: arithmetic types, enumerations and the records
// that declare themselves plain with
//     template <> struct persistence::RawBlock<tagFOO> : std::true_type {};
// next to their definition (trivially copyable, no pointers, no bool members). For any other
// element type (pointers, strings, records holding them) serialize writes and reads nothing
// and answers false: a raw copy of them would hand out wild pointers on reading.
//
// A vector of bool keeps one byte per flag (0 or 1), not packed bits, so that data() and
// element references work as for every other type.
#include <algorithm>
#include <cassert>
#include <concepts>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/IArchive.h"
#include "core/IArchiveExt.h"
#include "core/IString.h"
#include "core/IVector.h"

namespace persistence {

template <typename T>
struct RawBlock : std::bool_constant<std::is_arithmetic_v<T> || std::is_enum_v<T>> {};

// The two halves of the vector form that do not depend on the element type.
// Writes the header, the count and the block; true when all went.
bool writeVectorBlock(IArchive& archive, const void* elements, uint32_t width, uint32_t count);
// Reads the header and the count, and checks that the data still hold count elements of
// width bytes; true when they do.
bool readVectorCount(IArchive& archive, uint32_t width, uint32_t& count);

namespace detail {
// One addressable byte per flag; std::vector<bool> would pack them.
struct BoolCell {
    bool value;
};
template <typename T>
using CellOf = std::conditional_t<std::is_same_v<T, bool>, BoolCell, T>;
} // namespace detail

} // namespace persistence

template <typename T>
class CSTLVector : public IVector<T> {
    using Cell = persistence::detail::CellOf<T>;
    static_assert(sizeof(Cell) == sizeof(T));

public:
    CSTLVector() = default;
    CSTLVector(const CSTLVector& other) : IVector<T>(other), m_items(other.m_items) {}
    CSTLVector(CSTLVector&& other) noexcept : m_items(std::move(other.m_items)) {}
    ~CSTLVector() override = default;

    CSTLVector& operator=(const CSTLVector& other)
    {
        m_items = other.m_items;
        return *this;
    }
    CSTLVector& operator=(CSTLVector&& other) noexcept
    {
        m_items = std::move(other.m_items);
        return *this;
    }
    using IVector<T>::operator=;
    using IVector<T>::data;

    bool serialize(IArchive& archive) override
    {
        if constexpr (!persistence::RawBlock<T>::value) {
            (void)archive;
            return false;
        } else {
            static_assert(std::is_trivially_copyable_v<T>, "a raw block needs a trivially copyable element");
            constexpr auto width = static_cast<uint32_t>(sizeof(T));
            if (archive.isStoring())
                return persistence::writeVectorBlock(archive, m_items.data(), width, static_cast<uint32_t>(m_items.size()));
            uint32_t count = 0;
            if (!persistence::readVectorCount(archive, width, count) || count > INT32_MAX)
                return false;
            resize(static_cast<int32_t>(count));
            if (m_items.size() != count)
                return false;
            if (count > 0 && archive.read(m_items.data(), width, count) != IArchive::AR_OK)
                return false;
            if constexpr (std::is_same_v<T, bool>) {
                // Stored flags other than 0 read as true; a bool must never hold another byte.
                auto* bytes = reinterpret_cast<unsigned char*>(m_items.data());
                for (uint32_t i = 0; i < count; ++i)
                    bytes[i] = bytes[i] != 0;
            }
            return true;
        }
    }

    T* data() override
    {
        if constexpr (std::is_same_v<T, bool>)
            return m_items.empty() ? nullptr : &m_items.front().value;
        else
            return m_items.data();
    }
    int32_t size() const override { return static_cast<int32_t>(m_items.size()); }
    void resize(int32_t n) override { resize(n, T{}); }
    void push_back(const T& element) override { m_items.push_back(Cell{element}); }
    bool erase(int32_t index) override
    {
        if (!inRange(index))
            return false;
        m_items.erase(m_items.begin() + index);
        return true;
    }
    T get(int32_t index) override { return ref(index); }
    T& operator[](int32_t index) override { return ref(index); }
    T get(int32_t index) const override { return ref(index); }
    const T& operator[](int32_t index) const override { return ref(index); }
    bool getAt(int32_t index, T& out) const override
    {
        if (!inRange(index))
            return false;
        out = ref(index);
        return true;
    }
    bool setAt(int32_t index, const T& element) override
    {
        if (!inRange(index))
            return false;
        ref(index) = element;
        return true;
    }

    // As resize (n), the new elements taking fill. A negative n changes nothing.
    virtual void resize(int32_t n, const T& fill)
    {
        assert(n >= 0);
        if (n >= 0)
            m_items.resize(static_cast<size_t>(n), Cell{fill});
    }
    virtual IVector<T>& assign(const IVector<T>& other) { return IVector<T>::operator=(other); }
    // Equal sizes and every element equal (numbers compare as numbers, strings by isEqual,
    // records without an equality operator by their bytes).
    virtual bool isEqual(const IVector<T>& other) const
    {
        if (size() != other.size())
            return false;
        for (int32_t i = 0; i < size(); ++i)
            if (!same(ref(i), other.get(i)))
                return false;
        return true;
    }
    virtual bool isNotEqual(const IVector<T>& other) const { return !isEqual(other); }

    T* begin() { return data(); }
    T* end() { return data() + size(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }

private:
    bool inRange(int32_t index) const { return index >= 0 && index < size(); }

    T& ref(int32_t index)
    {
        assert(inRange(index));
        if constexpr (std::is_same_v<T, bool>)
            return m_items[static_cast<size_t>(index)].value;
        else
            return m_items[static_cast<size_t>(index)];
    }
    const T& ref(int32_t index) const { return const_cast<CSTLVector*>(this)->ref(index); }

    static bool same(const T& a, const T& b)
    {
        if constexpr (std::is_base_of_v<IString, T>) {
            return a.isEqual(b);
        } else if constexpr (std::equality_comparable<T>) {
            return a == b;
        } else {
            static_assert(std::has_unique_object_representations_v<T>,
                          "elements need operator== or a padding-free plain layout");
            return std::memcmp(&a, &b, sizeof(T)) == 0;
        }
    }

    std::vector<Cell> m_items;
};
