// Arbitrary bytes as a device's identity record, as a topology reports it: a record is taken
// only whole and checked, a refused one leaves the record as it was, and a taken one gets the
// same number for its serial number every time.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "VorUzu/model/UniqueIDFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDeviceInfoF4 record;
    uint8_t before[CDeviceInfoF4::RECORD_LENGTH];
    std::memcpy(before, record.getRaw(), sizeof before);
    if (!record.setRaw(data, size)) {
        if (std::memcmp(before, record.getRaw(), sizeof before) != 0)
            std::abort();
        return 0;
    }
    if (size < CDeviceInfoF4::RECORD_LENGTH || !record.isValid() || record.getSerialNumber() > 0xFFFFFF ||
        record.getPlatformId() >= 2048 || record.getModelNumber() >= 2048 || record.getVariant() >= 32)
        std::abort();
    CDeviceUIDValue identity;
    identity = record;
    CUniqueIDFactory factory;
    const CUniqueID id = factory.getDeviceUID(identity);
    CDeviceUIDValue found;
    if (id.isEmpty() || factory.getDeviceUID(identity) != id || !factory.findDeviceUIDValue(found, id) ||
        std::memcmp(found.getRaw(), record.getRaw(), CDeviceInfoF4::RECORD_LENGTH) != 0)
        std::abort();
    return 0;
}
