// A topology reply from the network read into the topology's entries and identities. Input: the
// reply's payload (topology id, flag, count, 28-byte records). Every record keeps its position;
// an entry has an identity only when it names a device whose identity record passes its check,
// and equal serial numbers give equal identities.
#include "VorUzu/comm/ByteOrder.h"
#include "VorUzu/comm/ComMsgPacket.h"
#include "VorUzu/comm/TopologyData.h"
#include "VorUzu/comm/TopologyMsg.h"
#include "VorUzu/model/ISubSysServices.h"
#include "VorUzu/model/SubSysServices.h"
#include "VorUzu/model/UniqueIDFactory.h"
#include "tests/VorUzu/model/support/IdleServices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Ids asked for through the installed services come from a factory that lives only as long as this
// object, so each input starts with a fresh one.
class CFuzzServices : public nettest::CIdleServices {
public:
    CUniqueIDFactory* getUniqueIDFactory() override { return &uids; }

    CUniqueIDFactory uids;
};

// Wraps the raw payload in a header built from the message's own sequence number, id and kind, so
// the input controls the payload alone. The packet first takes in the bytes, then fills the
// message; if either step fails the input is dropped.
bool decode(CTopologyMsg& message, const uint8_t* payload, size_t size)
{
    std::vector<uint8_t> linear(CComMsgPacket::HEADER_SIZE + size);
    uint8_t* h = linear.data();
    byteorder::storeBe32(h, CComMsgPacket::HEADER_SIZE);
    h[4] = 0;
    byteorder::storeBe32(h + 5, message.getSeqNr());
    byteorder::storeBe32(h + 9, message.getMsgId());
    h[13] = message.getMsgKind();
    h[14] = IComMsg::PAYLOAD_REPLY;
    byteorder::storeBe32(h + 15, static_cast<uint32_t>(size));
    // An empty input may come with a null pointer, which memcpy does not allow even for zero
    // bytes.
    if (size > 0)
        std::memcpy(h + CComMsgPacket::HEADER_SIZE, payload, size);
    CComMsgPacket packet;
    return packet.serialize(linear.data(), linear.size()) && packet.serialize(message);
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzServices services;
    // The services object lives on this stack frame, so the previous pointer has to go back before
    // returning, or the global would point at a dead object.
    ISubSysServices* previous = setSubSysServices(&services);
    CTopologyMsg message;
    if (decode(message, data, size)) {
        CTopologyData topology;
        topology.parse(message);
        const CMsgRecords& records = message.getRecords();
        check(topology.getCount() == records.getCount());
        check(topology.getValueA() == message.getTopologyId());
        for (int32_t i = 0; i < topology.getCount(); ++i) {
            const uint8_t* record = records.getRecord(i);
            check(topology.getRecordByte4(i) == record[4]);
            // Both bytes must be nonzero: a record with 1 and 0 here is an empty entry and has no
            // identity, even if its identity bytes are valid.
            const bool names = record[6] != 0 && record[7] != 0;
            check(topology.isEmptyEntry(i) == !names);
            CDeviceInfoF4 identity;
            const bool valid = identity.setRaw(record + 8, 20);
            check(topology.getDeviceUID(i).isEmpty() == !(names && valid));
            // Looking back over earlier entries compares each pair once; two entries that share a
            // nonempty identity must carry the same serial number.
            for (int32_t j = 0; j < i; ++j)
                if (!topology.getDeviceUID(i).isEmpty() && topology.getDeviceUID(i) == topology.getDeviceUID(j)) {
                    CDeviceInfoF4 other;
                    check(other.setRaw(records.getRecord(j) + 8, 20));
                    check(other.getSerialNumber() == identity.getSerialNumber());
                }
        }
        check(topology.countByState(0) + topology.countByState(1) == topology.getCount());
    }
    setSubSysServices(previous);
    return 0;
}
