#pragma once
// The memory archive in network byte order, through which every bridge message payload is
// written and read. Integers of 16 and 32 bits are big-endian; 8-bit values and bools are one
// byte as in the memory archive; floating-point and 64-bit values have no wire form and are
// refused with AR_WRONG_MODE, nothing transferred. Raw blocks keep their bytes as given (so the
// elements of a CSTLVector stay little-endian) while the class header, string lengths and vector
// counts follow the big-endian typed slots.
#include "core/MemArchive.h"

class CEthMemArchive : public CMemArchive
{
public:
    CEthMemArchive(void* buffer, uint32_t size, int32_t mode);

    using CMemArchive::operator>>;
    using CMemArchive::operator<<;

    int32_t operator>>(double& value) override;
    int32_t operator>>(int64_t& value) override;
    int32_t operator>>(float& value) override;
    int32_t operator>>(int32_t& value) override;
    int32_t operator>>(char32_t& value) override;
    int32_t operator>>(uint32_t& value) override;
    int32_t operator>>(wchar_t& value) override;
    int32_t operator>>(int16_t& value) override;
    int32_t operator>>(uint16_t& value) override;

    int32_t operator<<(double value) override;
    int32_t operator<<(int64_t value) override;
    int32_t operator<<(float value) override;
    int32_t operator<<(int32_t value) override;
    int32_t operator<<(char32_t value) override;
    int32_t operator<<(uint32_t value) override;
    int32_t operator<<(wchar_t value) override;
    int32_t operator<<(int16_t value) override;
    int32_t operator<<(uint16_t value) override;

private:
    int32_t readBe32(uint32_t& value);
    int32_t writeBe32(uint32_t value);
    int32_t readBe16(uint16_t& value);
    int32_t writeBe16(uint16_t value);
};
