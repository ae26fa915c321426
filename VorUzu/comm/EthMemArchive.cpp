/*
 * Gives the integer slots of the memory archive a big-endian form. Each 16-bit or 32-bit operator
 * ends in one of four helpers, which convert between the value and a small byte array and pass
 * that array to the base read or write. The result code of that call is returned unchanged.
 * Nothing here records a value's type, so data must be read back with the same widths and in the
 * same order as it was written.
 */
#include "VorUzu/comm/EthMemArchive.h"

#include "VorUzu/comm/ByteOrder.h"

// The wide character operators cast to and from uint32_t, so another size would cut values or
// change the layout.
static_assert(sizeof(wchar_t) == 4 && sizeof(char32_t) == 4, "the 32-bit typed slots take 4 bytes");

CEthMemArchive::CEthMemArchive(void* buffer, uint32_t size, int32_t mode)
    : CMemArchive(buffer, size, mode, true)
{
}

int32_t CEthMemArchive::readBe32(uint32_t& value)
{
    uint8_t bytes[4];
    const int32_t result = read(bytes, 1, 4);
    // On failure the caller's value is left as it was; readBe16 and the operators built on both
    // helpers keep the same rule.
    if (result == AR_OK)
        value = byteorder::loadBe32(bytes);
    return result;
}

int32_t CEthMemArchive::writeBe32(uint32_t value)
{
    uint8_t bytes[4];
    // 0x01020304 goes out as the bytes 01 02 03 04.
    byteorder::storeBe32(bytes, value);
    return write(bytes, 1, 4);
}

int32_t CEthMemArchive::readBe16(uint16_t& value)
{
    uint8_t bytes[2];
    const int32_t result = read(bytes, 1, 2);
    if (result == AR_OK)
        value = byteorder::loadBe16(bytes);
    return result;
}

int32_t CEthMemArchive::writeBe16(uint16_t value)
{
    uint8_t bytes[2];
    byteorder::storeBe16(bytes, value);
    return write(bytes, 1, 2);
}

// These return before any read or write, so the argument and the archive's position stay
// untouched.
int32_t CEthMemArchive::operator>>(double&) { return AR_WRONG_MODE; }
int32_t CEthMemArchive::operator>>(int64_t&) { return AR_WRONG_MODE; }
int32_t CEthMemArchive::operator>>(float&) { return AR_WRONG_MODE; }
int32_t CEthMemArchive::operator<<(double) { return AR_WRONG_MODE; }
int32_t CEthMemArchive::operator<<(int64_t) { return AR_WRONG_MODE; }
int32_t CEthMemArchive::operator<<(float) { return AR_WRONG_MODE; }

int32_t CEthMemArchive::operator>>(uint32_t& value)
{
    return readBe32(value);
}

int32_t CEthMemArchive::operator>>(int32_t& value)
{
    uint32_t raw = 0;
    const int32_t result = readBe32(raw);
    if (result == AR_OK)
        value = static_cast<int32_t>(raw);
    return result;
}

int32_t CEthMemArchive::operator>>(char32_t& value)
{
    uint32_t raw = 0;
    const int32_t result = readBe32(raw);
    if (result == AR_OK)
        value = static_cast<char32_t>(raw);
    return result;
}

int32_t CEthMemArchive::operator>>(wchar_t& value)
{
    uint32_t raw = 0;
    const int32_t result = readBe32(raw);
    if (result == AR_OK)
        value = static_cast<wchar_t>(raw);
    return result;
}

int32_t CEthMemArchive::operator>>(uint16_t& value)
{
    return readBe16(value);
}

int32_t CEthMemArchive::operator>>(int16_t& value)
{
    uint16_t raw = 0;
    const int32_t result = readBe16(raw);
    // The cast restores the sign: bytes FF FE load as 0xFFFE and become -2.
    if (result == AR_OK)
        value = static_cast<int16_t>(raw);
    return result;
}

int32_t CEthMemArchive::operator<<(uint32_t value) { return writeBe32(value); }
int32_t CEthMemArchive::operator<<(int32_t value) { return writeBe32(static_cast<uint32_t>(value)); }
int32_t CEthMemArchive::operator<<(char32_t value) { return writeBe32(static_cast<uint32_t>(value)); }
int32_t CEthMemArchive::operator<<(wchar_t value) { return writeBe32(static_cast<uint32_t>(value)); }
int32_t CEthMemArchive::operator<<(uint16_t value) { return writeBe16(value); }
// Going through uint16_t keeps a negative value at two bytes, so -2 is written as FF FE.
int32_t CEthMemArchive::operator<<(int16_t value) { return writeBe16(static_cast<uint16_t>(value)); }
