#pragma once
// The 96-byte control datagram of discovery and connection: magic, sender and target addresses,
// a code, and per code a port, a password or a bridge's description. Every multi-byte field is
// big-endian; bytes that no field names are 0. Received datagrams are untrusted: texts are read
// within their fields whether or not they hold a NUL.
#include <array>
#include <cstddef>
#include <cstdint>

class CBridgeInfo;

// Control codes (the field at offset 12).
enum : uint32_t {
    K_IPMSG_QUERY = 0,
    K_IPMSG_BRIDGEAVAILABLE = 1,
    K_IPMSG_ANSWERACK = 3,
    K_IPMSG_QUERYDONE = 4,
    K_IPMSG_CONNECT = 10,
    K_IPMSG_CONNECTOK = 11,
    K_IPMSG_CONNECTDENIED = 12,
    K_IPMSG_CONNECTPORTERROR = 13,
    K_IPMSG_CANTALLOCPORTS = 14,
    K_IPMSG_DISCONNECT = 15,
    K_IPMSG_SECURE_CONNECTION_DISABLED = 16,
    K_IPMSG_INCORRECT_PWD = 17,
};

class CEthCtrlDatagram {
public:
    static constexpr size_t SIZE = 96;
    static constexpr uint32_t ETH_CTRL_MAGIC = 0x19790401;
    // Longest password a connect request carries.
    static constexpr size_t PASSWORD_LENGTH = 10;

    CEthCtrlDatagram() = default;
    // A datagram to send: magic, sender, target, code, the port field at offset 48 and, for a
    // connect request, the first 10 characters of the password at offset 64.
    CEthCtrlDatagram(uint32_t code, uint32_t sender, uint32_t target, uint16_t port = 0,
                     const char* password = nullptr);

    // True when the bytes are at least 96 long and start with the magic; the first 96 are taken.
    static bool isControl(const uint8_t* bytes, size_t length);
    static CEthCtrlDatagram fromBytes(const uint8_t* bytes);

    uint32_t getSender() const;
    uint32_t getTarget() const;
    uint32_t getCode() const;
    uint16_t getPort() const;
    // The bridge's identity in an availability answer (offset 16).
    uint32_t getIdentity() const;
    // A bridge's availability answer as a bridge record, received on the adapter.
    void toBridgeInfo(CBridgeInfo& info, uint32_t adapterId) const;

    const uint8_t* bytes() const { return m_bytes.data(); }

private:
    std::array<uint8_t, SIZE> m_bytes{};
};
