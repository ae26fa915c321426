#pragma once
// Small helpers for the archive tests: little-endian fields for byte fixtures, and storing or
// loading through a memory archive over a plain byte vector.
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/MemArchive.h"

namespace archivetest {

using Bytes = std::vector<uint8_t>;

inline Bytes u32(uint32_t value)
{
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

inline Bytes text(const std::string& s, bool withNul = true)
{
    Bytes bytes(s.begin(), s.end());
    if (withNul)
        bytes.push_back(0);
    return bytes;
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Class header: length (NUL counted), name and NUL, version.
inline Bytes header(const std::string& name, uint32_t version)
{
    return cat({u32(uint32_t(name.size() + 1)), text(name), u32(version)});
}

// What body writes into a storing archive over a buffer of room bytes.
inline Bytes stored(const std::function<void(CMemArchive&)>& body, size_t room = 1 << 16)
{
    Bytes buffer(room);
    CMemArchive archive(buffer.data(), uint32_t(buffer.size()), IArchive::MODE_STORING);
    body(archive);
    buffer.resize(archive.getPosition());
    return buffer;
}

// A loading archive over its own copy of the bytes; an empty input gives an empty block.
class Loader {
public:
    explicit Loader(Bytes bytes)
        : m_bytes(std::move(bytes)), m_archive(m_bytes.data(), uint32_t(m_bytes.size()), IArchive::MODE_LOADING)
    {
    }
    CMemArchive& archive() { return m_archive; }
    CMemArchive* operator->() { return &m_archive; }

private:
    Bytes m_bytes;
    CMemArchive m_archive;
};

} // namespace archivetest
