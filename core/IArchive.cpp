/*
 * Reads and writes typed values and named object records over a subclass's raw read and write.
 * Numbers pass through an unsigned integer of equal width to reach little-endian bytes. An object
 * record starts with a fixed-width name field, which on loading selects a factory from the list
 * behind m_factoryHead; the created object then loads itself from the same archive, nested records
 * included. Versioned records put eight hexadecimal digits at the end of that name and take the
 * same object path.
 */
#include "core/IArchive.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace persistence {

CFactoryListElement::CFactoryListElement(IFactory* factory) : m_pFactory(factory) {}

CFactoryListElement::~CFactoryListElement()
{
    unlink();
}

void CFactoryListElement::linkAfter(CFactoryListElement& prev)
{
    // Must come before prev.m_pNext is read: when this element already follows prev, unlinking
    // changes that pointer, and the old value would link the element to itself.
    unlink();
    m_pPrev = &prev;
    m_pNext = prev.m_pNext;
    if (m_pNext)
        m_pNext->m_pPrev = this;
    prev.m_pNext = this;
}

void CFactoryListElement::unlink()
{
    if (m_pPrev)
        m_pPrev->m_pNext = m_pNext;
    if (m_pNext)
        m_pNext->m_pPrev = m_pPrev;
    // Cleared so that a second unlink, such as the destructor's, does nothing.
    m_pPrev = nullptr;
    m_pNext = nullptr;
}

} // namespace persistence

namespace {

// Values travel little-endian whatever the host; unsigned integers of the value's width carry
// the bytes.
template <typename U>
void encodeLE(U value, unsigned char* bytes)
{
    // Lowest byte first: the 16-bit value 0x1234 becomes 34 12.
    for (unsigned i = 0; i < sizeof(U); ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

template <typename U>
U decodeLE(const unsigned char* bytes)
{
    U value = 0;
    // Each byte is widened to U before the shift, since a 64-bit value shifts by up to 56, more
    // than an int allows.
    for (unsigned i = 0; i < sizeof(U); ++i)
        value = static_cast<U>(value | static_cast<U>(static_cast<U>(bytes[i]) << (8 * i)));
    return value;
}

// The unsigned integer as wide as T. Widths other than 1, 2 and 4 fall to uint64_t, and the
// static_assert in writeValue rejects those that are not 8.
template <typename T>
using Bits = std::conditional_t<sizeof(T) == 1, uint8_t,
             std::conditional_t<sizeof(T) == 2, uint16_t,
             std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;

template <typename T>
int32_t writeValue(IArchive& archive, T value)
{
    Bits<T> bits;
    static_assert(sizeof bits == sizeof value);
    // Copies the bit pattern rather than converting, so a float or double keeps its exact
    // representation.
    std::memcpy(&bits, &value, sizeof bits);
    unsigned char bytes[sizeof(T)];
    encodeLE(bits, bytes);
    return archive.write(bytes, sizeof bytes, 1);
}

template <typename T>
int32_t readValue(IArchive& archive, T& value)
{
    unsigned char bytes[sizeof(T)];
    const int32_t result = archive.read(bytes, sizeof bytes, 1);
    // On failure the caller's value stays as it was.
    if (result != IArchive::AR_OK)
        return result;
    const Bits<T> bits = decodeLE<Bits<T>>(bytes);
    std::memcpy(&value, &bits, sizeof value);
    return IArchive::AR_OK;
}

// The run-time class name in the form the object records carry: "class " and the qualified
// name, as a C++ declaration would spell it.
std::string runtimeClassName(const IPersistent& object)
{
    // The reference is to a polymorphic type, so typeid gives the class of the actual object, not
    // IPersistent.
    const char* mangled = typeid(object).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    // Falls back to the mangled name when demangling fails, so the result is not empty.
    return std::string("class ") + (status == 0 && demangled ? demangled.get() : mangled);
}

// Exactly 8 hexadecimal digits, as "%08X" writes them (either case is taken).
bool parseVersion(const char* digits, uint32_t& version)
{
    version = 0;
    for (int i = 0; i < 8; ++i) {
        const char ch = digits[i];
        uint32_t nibble;
        if (ch >= '0' && ch <= '9')
            nibble = static_cast<uint32_t>(ch - '0');
        else if (ch >= 'A' && ch <= 'F')
            nibble = static_cast<uint32_t>(ch - 'A' + 10);
        else if (ch >= 'a' && ch <= 'f')
            nibble = static_cast<uint32_t>(ch - 'a' + 10);
        else
            return false;
        // Each digit shifts the earlier ones up four bits: "0000001A" gives 26. A terminator is no
        // digit, so a short text ends the loop in time.
        version = (version << 4) | nibble;
    }
    return true;
}

void copyName(const char* name, char* buffer, uint32_t bufferLength)
{
    // A caller that wants no name passes null or length 0; this also keeps bufferLength - 1 from
    // wrapping around.
    if (!buffer || bufferLength == 0)
        return;
    const size_t length = std::min<size_t>(std::strlen(name), bufferLength - 1);
    std::memcpy(buffer, name, length);
    buffer[length] = '\0';
}

} // namespace

IArchive::IArchive(int32_t mode) : m_nMode(mode) {}

IArchive::~IArchive()
{
    // Elements belong to their factories' owners and may outlive the archive. Detaching the head
    // leaves none of them pointing into it; they stay linked to each other.
    m_factoryHead.unlink();
}

persistence::IFactory* IArchive::findFactory(const char* className)
{
    // Starts behind the head, which is only an anchor and holds no factory. New elements go in
    // right after it, so a later registration takes precedence over an earlier one for the same
    // name.
    for (auto* element = m_factoryHead.getNext(); element; element = element->getNext()) {
        persistence::IFactory* factory = element->getFactory();
        if (factory && factory->accepts(className))
            return factory;
    }
    return nullptr;
}

int32_t IArchive::readObject(IPersistent*& out)
{
    return readObject(nullptr, 0, out);
}

int32_t IArchive::readObject(char* nameBuffer, uint32_t bufferLength, IPersistent*& out)
{
    if (isStoring())
        throw CArchiveException(CArchiveException::E_READ_WHILE_STORING);
    out = nullptr;
    // One byte more than the field, so a name that fills the field is still terminated.
    char name[OBJECT_NAME_FIELD + 1] = {};
    // The field has a fixed width, so the object's own data starts 126 bytes after the record,
    // however short the name is.
    const int32_t result = read(name, 1, OBJECT_NAME_FIELD);
    if (result != AR_OK)
        return result;
    if (name[0] == '\0')
        throw CArchiveException(CArchiveException::E_EMPTY_NAME);
    persistence::IFactory* factory = findFactory(name);
    if (!factory)
        throw CArchiveException(CArchiveException::E_NO_FACTORY);
    out = factory->create(name);
    if (!out)
        throw CArchiveException(CArchiveException::E_NOT_CREATED);
    bool loaded = false;
    try {
        loaded = out->serialize(*this);
    } catch (...) {
        // A nested record that throws must not strand the object that holds it.
        delete out;
        out = nullptr;
        throw;
    }
    copyName(name, nameBuffer, bufferLength);
    // An object whose data did not load is still handed out with AR_SHORT; the caller has to
    // delete it.
    return loaded ? AR_OK : AR_SHORT;
}

int32_t IArchive::writeObject(IPersistent* object)
{
    // Goes through the named form, so a null object still throws while loading and answers
    // AR_SHORT otherwise.
    if (!object)
        return writeObject("", object);
    return writeObject(runtimeClassName(*object).c_str(), object);
}

int32_t IArchive::writeObject(const char* className, IPersistent* object)
{
    if (isLoading())
        throw CArchiveException(CArchiveException::E_WRITE_WHILE_LOADING);
    // A record without an object or without a name could never be read back.
    if (!object || !className || className[0] == '\0')
        return AR_SHORT;
    // Zero-filled, so a short name is padded with zeros. A name of 126 characters or more fills
    // the field without a terminator, which is why readObject keeps one byte extra.
    char name[OBJECT_NAME_FIELD] = {};
    std::memcpy(name, className, std::min<size_t>(std::strlen(className), OBJECT_NAME_FIELD));
    const int32_t result = write(name, 1, OBJECT_NAME_FIELD);
    if (result != AR_OK)
        return result;
    return object->serialize(*this) ? AR_OK : AR_SHORT;
}

bool IArchive::isStoring() const
{
    return m_nMode == MODE_STORING;
}

bool IArchive::isLoading() const
{
    return m_nMode == MODE_LOADING;
}

int32_t IArchive::operator>>(bool& value)
{
    unsigned char byte = 0;
    const int32_t result = read(&byte, 1, 1);
    // Any non-zero byte counts as true, though operator<< writes only 0 or 1.
    if (result == AR_OK)
        value = byte != 0;
    return result;
}

int32_t IArchive::operator>>(double& value) { return readValue(*this, value); }
int32_t IArchive::operator>>(int64_t& value) { return readValue(*this, value); }
int32_t IArchive::operator>>(float& value) { return readValue(*this, value); }
int32_t IArchive::operator>>(int32_t& value) { return readValue(*this, value); }
int32_t IArchive::operator>>(char32_t& value) { return readValue(*this, value); }
int32_t IArchive::operator>>(uint32_t& value) { return readValue(*this, value); }
int32_t IArchive::operator>>(wchar_t& value) { return readValue(*this, value); }
int32_t IArchive::operator>>(int16_t& value) { return readValue(*this, value); }
int32_t IArchive::operator>>(uint16_t& value) { return readValue(*this, value); }
int32_t IArchive::operator>>(char& value) { return readValue(*this, value); }
int32_t IArchive::operator>>(unsigned char& value) { return readValue(*this, value); }

int32_t IArchive::operator>>(IPersistent*& object)
{
    return readObject(object);
}

int32_t IArchive::operator<<(bool value)
{
    const unsigned char byte = value ? 1 : 0;
    return write(&byte, 1, 1);
}

int32_t IArchive::operator<<(double value) { return writeValue(*this, value); }
int32_t IArchive::operator<<(int64_t value) { return writeValue(*this, value); }
int32_t IArchive::operator<<(float value) { return writeValue(*this, value); }
int32_t IArchive::operator<<(int32_t value) { return writeValue(*this, value); }
int32_t IArchive::operator<<(char32_t value) { return writeValue(*this, value); }
int32_t IArchive::operator<<(uint32_t value) { return writeValue(*this, value); }
int32_t IArchive::operator<<(wchar_t value) { return writeValue(*this, value); }
int32_t IArchive::operator<<(int16_t value) { return writeValue(*this, value); }
int32_t IArchive::operator<<(uint16_t value) { return writeValue(*this, value); }
int32_t IArchive::operator<<(char value) { return writeValue(*this, value); }
int32_t IArchive::operator<<(unsigned char value) { return writeValue(*this, value); }

int32_t IArchive::operator<<(IPersistent* object)
{
    return writeObject(object);
}

int32_t IArchive::writeVersionedObject(uint32_t version, const char* className, IPersistent* object)
{
    const size_t length = className ? std::strlen(className) : 0;
    // Leaves room for the digits and the terminator: 117 + 8 = 125 passes, 118 + 8 = 126 throws
    // before anything is written.
    if (length + 8 >= OBJECT_NAME_FIELD)
        throw CArchiveException(CArchiveException::E_VERSIONED_NAME);
    char name[OBJECT_NAME_FIELD];
    // Class name "Foo" with version 26 becomes "Foo0000001A"; a null class name leaves just the
    // digits.
    std::snprintf(name, sizeof name, "%s%08X", className ? className : "", static_cast<unsigned>(version));
    return writeObject(name, object);
}

int32_t IArchive::readVersionedObject(uint32_t* version, char* nameBuffer, uint32_t* bufferLength,
                                      IPersistent*& out)
{
    if (isStoring())
        throw CArchiveException(CArchiveException::E_READ_WHILE_STORING);
    out = nullptr;
    if (!version || !nameBuffer || !bufferLength)
        return AR_WRONG_MODE;
    char field[OBJECT_NAME_FIELD + 1];
    // Factories are asked with the whole field, version digits included, so they must accept the
    // name in that form.
    const int32_t result = readObject(field, sizeof field, out);
    if (result != AR_OK)
        return result;

    // The last 8 characters are the version; everything before them, blanks included, is the
    // name.
    const size_t fieldLength = std::strlen(field);
    uint32_t readVersion = 0;
    // The object already exists by now, so it is deleted before the throw; otherwise nobody would
    // own it.
    if (fieldLength < 8 || !parseVersion(field + fieldLength - 8, readVersion)) {
        delete out;
        out = nullptr;
        throw CArchiveException(CArchiveException::E_VERSIONED_NAME);
    }
    // For "Foo0000001A" the length is 11, so the name is cut at 3 to "Foo".
    const size_t nameLength = fieldLength - 8;
    field[nameLength] = '\0';

    // The length test comes first because it keeps both the comparison and the terminator check
    // inside the caller's buffer. The terminator check stops "Foo" from matching a buffer that
    // holds "FooBar".
    const bool sameName = nameLength < *bufferLength && std::memcmp(nameBuffer, field, nameLength) == 0
                          && nameBuffer[nameLength] == '\0';
    if (sameName && readVersion == *version)
        return AR_OK;

    // A caller that treats 3 as failure must not be left holding an object it never asked for.
    delete out;
    out = nullptr;
    // Copied before *bufferLength is raised, as the raised value no longer describes the real
    // buffer. With a buffer of 4 and a name of 9 characters, 3 are copied and *bufferLength
    // becomes 10, the size to offer next time.
    copyName(field, nameBuffer, *bufferLength);
    *version = readVersion;
    if (*bufferLength < nameLength + 1)
        *bufferLength = static_cast<uint32_t>(nameLength + 1);
    return AR_NAME_DIFFERS;
}

void IArchive::registerFactory(persistence::CFactoryListElement& element)
{
    // An element still linked in another archive's list is moved here, since linkAfter unlinks it
    // first.
    element.linkAfter(m_factoryHead);
}
