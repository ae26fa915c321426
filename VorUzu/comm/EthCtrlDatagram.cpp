/*
 * Builds control datagrams to send and picks received ones apart, both over one zeroed 96-byte
 * array with fixed offsets. For received bytes, isControl has to come before fromBytes, because
 * only isControl looks at the length. The getters then decode their field from the copy at each
 * call. Offsets 48 and 64 carry different things depending on the code, so a reader has to know
 * the code first.
 */
#include "VorUzu/comm/EthCtrlDatagram.h"

#include "VorUzu/comm/ByteOrder.h"
#include "VorUzu/model/BridgeInfo.h"

#include <cstring>
#include <string>

namespace {

// A text field read up to its first NUL, never past the field.
std::string fieldText(const uint8_t* field, size_t width)
{
    // The width is tested before the byte, so a field without a NUL ends at its full width.
    size_t length = 0;
    while (length < width && field[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(field), length);
}

} // namespace

CEthCtrlDatagram::CEthCtrlDatagram(uint32_t code, uint32_t sender, uint32_t target, uint16_t port,
                                   const char* password)
{
    byteorder::storeBe32(&m_bytes[0], ETH_CTRL_MAGIC);
    byteorder::storeBe32(&m_bytes[4], sender);
    byteorder::storeBe32(&m_bytes[8], target);
    byteorder::storeBe32(&m_bytes[12], code);
    byteorder::storeBe16(&m_bytes[48], port);
    // Without a password, bytes 64 onwards stay 0.
    if (password) {
        // Bytes 64 to 73 hold the password, NUL-padded; byte 74 stays 0.
        for (size_t i = 0; i < PASSWORD_LENGTH && password[i] != '\0'; ++i)
            m_bytes[64 + i] = static_cast<uint8_t>(password[i]);
    }
}

bool CEthCtrlDatagram::isControl(const uint8_t* bytes, size_t length)
{
    // The length test comes first and keeps the magic from being read out of a shorter buffer.
    return length >= SIZE && byteorder::loadBe32(bytes) == ETH_CTRL_MAGIC;
}

CEthCtrlDatagram CEthCtrlDatagram::fromBytes(const uint8_t* bytes)
{
    CEthCtrlDatagram datagram;
    // Copies 96 bytes unconditionally, so the caller must supply at least that many.
    std::memcpy(datagram.m_bytes.data(), bytes, SIZE);
    return datagram;
}

uint32_t CEthCtrlDatagram::getSender() const
{
    return byteorder::loadBe32(&m_bytes[4]);
}

uint32_t CEthCtrlDatagram::getTarget() const
{
    return byteorder::loadBe32(&m_bytes[8]);
}

uint32_t CEthCtrlDatagram::getCode() const
{
    return byteorder::loadBe32(&m_bytes[12]);
}

uint16_t CEthCtrlDatagram::getPort() const
{
    return byteorder::loadBe16(&m_bytes[48]);
}

uint32_t CEthCtrlDatagram::getIdentity() const
{
    return byteorder::loadBe32(&m_bytes[16]);
}

void CEthCtrlDatagram::toBridgeInfo(CBridgeInfo& info, uint32_t adapterId) const
{
    // Four 16-bit numbers at offsets 48, 50, 52 and 54; the first shares its bytes with the port
    // that getPort reads.
    for (size_t i = 0; i < 4; ++i)
        info.m_model[i] = byteorder::loadBe16(&m_bytes[48 + 2 * i]);
    info.m_ipAddress = getSender();
    info.m_adapterId = adapterId;
    info.m_identity = getIdentity();
    info.m_subnet = byteorder::loadBe32(&m_bytes[20]);
    info.m_bVersionCompatible = byteorder::loadBe32(&m_bytes[28]) != 0;
    info.m_deviceCount = byteorder::loadBe32(&m_bytes[24]);
    info.m_version = fieldText(&m_bytes[64], 12).c_str();
    info.m_bVersionMark = m_bytes[76] != 0;
    info.m_name = fieldText(&m_bytes[77], 11).c_str();
    info.m_bProtected = m_bytes[88] != 0;
}
