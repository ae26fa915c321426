#include "core/STLString.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/IArchive.h"
#include "core/IArchiveExt.h"

namespace {

constexpr const char* CLASS_NAME = "CSTLString";
constexpr uint32_t CLASS_VERSION = 1;
// printf-style results are composed in a work area of this size (the last byte for the NUL).
constexpr size_t FORMAT_AREA = 2048;
// Stored texts up to this size (NUL included) are loaded through a buffer on the stack.
constexpr uint64_t SHORT_TEXT = 256;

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
    auto* ext = archive.getExt();
    if (!ext)
        return false;
    if (archive.isStoring()) {
        const auto length = static_cast<uint32_t>(m_text.size());
        if (ext->writeClassAndVersion(CLASS_NAME, CLASS_VERSION) != IArchive::AR_OK
            || (archive << length) != IArchive::AR_OK)
            return false;
        return length == 0 || archive.write(m_text.c_str(), 1, length + 1) == IArchive::AR_OK;
    }

    uint32_t version = CLASS_VERSION;
    uint32_t length = 0;
    if (ext->readClassAndVersion(CLASS_NAME, version) != IArchive::AR_OK
        || (archive >> length) != IArchive::AR_OK)
        return false;
    if (length == 0) {
        m_text.clear();
        return true;
    }
    // The stored length is untrusted: the text and its NUL must be there before anything is
    // allocated for them (64-bit sum, so 0xFFFFFFFF + 1 does not wrap).
    const uint64_t stored = static_cast<uint64_t>(length) + 1;
    if (stored > ext->getRemaining())
        return false;
    // Short texts, the common case, are read without a heap buffer of their own.
    char shortText[SHORT_TEXT];
    std::string longText;
    char* text = shortText;
    if (stored > SHORT_TEXT) {
        longText.resize(stored);
        text = longText.data();
    }
    if (archive.read(text, 1, static_cast<uint32_t>(stored)) != IArchive::AR_OK || text[length] != '\0')
        return false;
    setText(text);
    return true;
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
