#include "core/STLString.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/IArchive.h"
#include "core/IArchiveExt.h"
#include "core/MemFileEmulator.h"

namespace {

constexpr char STRING_CLASS_NAME[] = "CSTLString";
constexpr uint32_t STRING_CLASS_VERSION = 1;
// printf-style results are composed in a work area of this size (the last byte for the NUL).
constexpr size_t FORMAT_AREA = 2048;

// Every stored string begins with the same class header, then its 32-bit length; both in the
// archive's byte order.
constexpr size_t HEADER_BYTES = 4 + sizeof STRING_CLASS_NAME + 4;
constexpr size_t PREFIX_BYTES = HEADER_BYTES + 4;

constexpr uint32_t inOrder(uint32_t value, bool bigEndian)
{
    return bigEndian ? __builtin_bswap32(value) : value;
}

constexpr void put32(uint8_t* at, uint32_t value, bool bigEndian)
{
    value = inOrder(value, bigEndian);
    for (unsigned i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr uint32_t get32(const uint8_t* at, bool bigEndian)
{
    uint32_t value = 0;
    for (unsigned i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return inOrder(value, bigEndian);
}

struct ClassHeader {
    uint8_t bytes[HEADER_BYTES];
};

// The bytes writeClassAndVersion gives for this class in either byte order.
constexpr ClassHeader classHeader(bool bigEndian)
{
    ClassHeader header{};
    put32(header.bytes, sizeof STRING_CLASS_NAME, bigEndian);
    for (size_t i = 0; i < sizeof STRING_CLASS_NAME; ++i)
        header.bytes[4 + i] = static_cast<uint8_t>(STRING_CLASS_NAME[i]);
    put32(header.bytes + 4 + sizeof STRING_CLASS_NAME, STRING_CLASS_VERSION, bigEndian);
    return header;
}

constexpr ClassHeader HEADERS[2] = {classHeader(false), classHeader(true)};

// The whole record composed in the block: one reservation and one copy of the text. False,
// nothing written, when the block cannot take it.
bool storeInPlace(CMemFileEmulator& block, bool bigEndian, const std::string& text)
{
    const auto length = static_cast<uint32_t>(text.size());
    uint8_t* at = block.reserve(PREFIX_BYTES + (length > 0 ? uint64_t{length} + 1 : 0));
    if (!at)
        return false;
    std::memcpy(at, HEADERS[bigEndian].bytes, HEADER_BYTES);
    put32(at + HEADER_BYTES, length, bigEndian);
    if (length > 0)
        std::memcpy(at + PREFIX_BYTES, text.c_str(), uint64_t{length} + 1);
    return true;
}

// Takes the text of a whole, well-formed record at the block's position and moves past it.
// False, nothing taken or moved, for anything else; the typed path then decides (and traces)
// what is wrong with it.
bool loadInPlace(CMemFileEmulator& block, bool bigEndian, std::string& text)
{
    const uint8_t* at = block.getCursor();
    const uint64_t available = block.getRemaining();
    if (available < PREFIX_BYTES || std::memcmp(at, HEADERS[bigEndian].bytes, HEADER_BYTES) != 0)
        return false;
    const uint32_t length = get32(at + HEADER_BYTES, bigEndian);
    // 64-bit sum: a length of 0xFFFFFFFF does not wrap to an empty text.
    const uint64_t stored = length > 0 ? uint64_t{length} + 1 : 0;
    if (stored > available - PREFIX_BYTES || (length > 0 && at[PREFIX_BYTES + length] != 0))
        return false;
    if (!block.skip(PREFIX_BYTES + stored))
        return false;
    // The text ends at its first NUL; the one after it was just checked. assign keeps the
    // string's buffer when it is large enough.
    const auto* chars = reinterpret_cast<const char*>(at + PREFIX_BYTES);
    text.assign(chars, length > 0 ? std::strlen(chars) : 0);
    return true;
}

// The field-by-field forms, for archives without a block and for records the block does not
// take; cold, so that the in-place forms stay small.
[[gnu::cold]] bool storeTyped(IArchive& archive, const std::string& text)
{
    IArchiveExt* ext = archive.getExt();
    const auto length = static_cast<uint32_t>(text.size());
    if (!ext || ext->writeClassAndVersion(STRING_CLASS_NAME, STRING_CLASS_VERSION) != IArchive::AR_OK
        || (archive << length) != IArchive::AR_OK)
        return false;
    return length == 0 || archive.write(text.c_str(), 1, length + 1) == IArchive::AR_OK;
}

[[gnu::cold]] bool loadTyped(IArchive& archive, std::string& text)
{
    IArchiveExt* ext = archive.getExt();
    uint32_t version = STRING_CLASS_VERSION;
    uint32_t length = 0;
    if (!ext || ext->readClassAndVersion(STRING_CLASS_NAME, version) != IArchive::AR_OK
        || (archive >> length) != IArchive::AR_OK)
        return false;
    if (length == 0) {
        text.clear();
        return true;
    }
    // The stored length is untrusted: the text and its NUL must be there before anything is
    // allocated for them (64-bit sum, so 0xFFFFFFFF + 1 does not wrap).
    const uint64_t stored = uint64_t{length} + 1;
    if (stored > ext->getRemaining())
        return false;
    std::string buffer(stored, '\0');
    if (archive.read(buffer.data(), 1, static_cast<uint32_t>(stored)) != IArchive::AR_OK
        || buffer[length] != '\0')
        return false;
    text.assign(buffer.c_str());
    return true;
}

bool inSet(char ch, const char* set)
{
    return std::strchr(set, ch) != nullptr && ch != '\0';
}

} // namespace

CSTLString::CSTLString() = default;

CSTLString::CSTLString(const char* text)
{
    setText(text);
}

CSTLString::CSTLString(const CSTLString& other) : IString(other), m_text(other.m_text) {}

CSTLString::CSTLString(CSTLString&& other) noexcept : m_text(std::move(other.m_text)) {}

CSTLString::~CSTLString() = default;

CSTLString& CSTLString::operator=(const CSTLString& other)
{
    m_text = other.m_text;
    return *this;
}

CSTLString& CSTLString::operator=(CSTLString&& other) noexcept
{
    m_text = std::move(other.m_text);
    return *this;
}

bool CSTLString::serialize(IArchive& archive)
{
    // A memory block takes the record whole; any other archive, and any record that does not
    // fit or parse in place, goes field by field through the typed operators.
    CMemFileEmulator* block = archive.getBlock();
    const bool bigEndian = archive.isBlockBigEndian();
    if (archive.getMode() == IArchive::MODE_STORING)
        return (block && storeInPlace(*block, bigEndian, m_text)) || storeTyped(archive, m_text);
    return (block && loadInPlace(*block, bigEndian, m_text)) || loadTyped(archive, m_text);
}

char CSTLString::getAt(int32_t index) const
{
    assert(index >= 0 && index <= size());
    return m_text[static_cast<size_t>(index)];
}

char& CSTLString::elementAt(int32_t index)
{
    assert(index >= 0 && index < size());
    return m_text[static_cast<size_t>(index)];
}

const char* CSTLString::c_str() const
{
    return m_text.c_str();
}

bool CSTLString::isEqual(const IString& other) const
{
    return size() == other.size() && std::memcmp(m_text.data(), other.c_str(), m_text.size()) == 0;
}

bool CSTLString::isEqual(const char* text) const
{
    return text ? m_text == text : m_text.empty();
}

void CSTLString::assignChar(char ch)
{
    format("%c", ch);
}

void CSTLString::assignChar(signed char ch)
{
    assignChar(static_cast<char>(ch));
}

void CSTLString::assignChar(unsigned char ch)
{
    assignChar(static_cast<char>(ch));
}

void CSTLString::assign(const char* text)
{
    setText(text);
}

void CSTLString::assign(const unsigned char* text)
{
    setText(reinterpret_cast<const char*>(text));
}

void CSTLString::appendChar(char ch)
{
    const char text[2] = {ch, '\0'};
    append(text);
}

IString& CSTLString::append(const char* text)
{
    if (text)
        m_text.append(text);
    return *this;
}

IString& CSTLString::append(const IString& other)
{
    // Appending the text to itself reads from a copy.
    if (&other == this)
        m_text.append(std::string(m_text));
    else
        m_text.append(other.c_str(), static_cast<size_t>(other.size()));
    return *this;
}

void CSTLString::append(const unsigned char* text)
{
    append(reinterpret_cast<const char*>(text));
}

const char* CSTLString::data() const
{
    return m_text.c_str();
}

IString& CSTLString::format(const char* fmt, ...)
{
    if (!fmt) {
        m_text.clear();
        return *this;
    }
    char area[FORMAT_AREA];
    va_list args;
    va_start(args, fmt);
    const int written = std::vsnprintf(area, sizeof area, fmt, args);
    va_end(args);
    setText(written < 0 ? "" : area);
    return *this;
}

int32_t CSTLString::find(char ch, int32_t from) const
{
    if (from < 0 || from >= size())
        return -1;
    const size_t pos = m_text.find(ch, static_cast<size_t>(from));
    return pos == std::string::npos ? -1 : static_cast<int32_t>(pos);
}

int32_t CSTLString::findFirstOf(const char* set, int32_t from) const
{
    if (!set || from < 0 || from >= size())
        return -1;
    for (int32_t i = from; i < size(); ++i)
        if (inSet(m_text[static_cast<size_t>(i)], set))
            return i;
    return -1;
}

int32_t CSTLString::findFirstOf(const IString& set, int32_t from) const
{
    return findFirstOf(set.c_str(), from);
}

int32_t CSTLString::findFirstNotOf(char ch, int32_t from) const
{
    const char set[2] = {ch, '\0'};
    return findFirstNotOf(set, from);
}

int32_t CSTLString::findFirstNotOf(const char* set, int32_t from) const
{
    if (from < 0 || from > size())
        return -1;
    for (int32_t i = from; i < size(); ++i)
        if (!set || !inSet(m_text[static_cast<size_t>(i)], set))
            return i;
    return -1;
}

int32_t CSTLString::findFirstNotOf(const IString& set, int32_t from) const
{
    return findFirstNotOf(set.c_str(), from);
}

bool CSTLString::empty() const
{
    return m_text.empty();
}

int32_t CSTLString::size() const
{
    return static_cast<int32_t>(m_text.size());
}

int32_t CSTLString::compare(const IString& other) const
{
    return compare(other.c_str());
}

int32_t CSTLString::compare(const char* text) const
{
    // strcmp compares as unsigned bytes and, with the NUL smaller than every byte, ranks the
    // shorter of two texts with an equal prefix first; only its sign is kept.
    const int result = std::strcmp(m_text.c_str(), text ? text : "");
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

CSTLString CSTLString::operator+(char ch) const
{
    CSTLString result(*this);
    result.appendChar(ch);
    return result;
}

CSTLString CSTLString::operator+(const char* text) const
{
    CSTLString result(*this);
    result.append(text);
    return result;
}

CSTLString CSTLString::operator+(const IString& other) const
{
    CSTLString result(*this);
    result.append(other);
    return result;
}

CSTLString CSTLString::substr(int32_t pos, int32_t count) const
{
    CSTLString result;
    if (pos < 0 || pos >= size() || count <= 0)
        return result;
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(pos) + count, size());
    result.m_text.assign(m_text, static_cast<size_t>(pos), static_cast<size_t>(end - pos));
    return result;
}

void CSTLString::setText(const char* text)
{
    if (text)
        m_text.assign(text);
    else
        m_text.clear();
}
