#include "VorUzu/comm/RecordHeads.h"

#include "VorUzu/comm/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using CopyVersion = void (*)(const uint8_t*, uint8_t*, size_t, size_t);

// Records of varied bytes, so that a head turned wrongly, a byte moved within a record or a
// record taken from the wrong place shows.
std::vector<uint8_t> records(size_t count, size_t stride)
{
    std::vector<uint8_t> bytes(count * stride);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 37 + i / 251 + 1);
    return bytes;
}

// Each head read as big-endian and kept in host order, every other byte as it came.
std::vector<uint8_t> expected(const std::vector<uint8_t>& wire, size_t stride)
{
    std::vector<uint8_t> host = wire;
    for (size_t at = 0; at + stride <= host.size(); at += stride) {
        const uint32_t head = byteorder::loadBe32(&wire[at]);
        std::memcpy(&host[at], &head, sizeof head);
    }
    return host;
}

TEST(RecordHeads, EveryVersionTurnsEachHeadAndKeepsTheRest)
{
    std::vector<std::pair<const char*, CopyVersion>> versions = {{"portable", recordheads::copyPortable},
                                                             {"chosen", recordheads::copyInHostOrder}};
    if (recordheads::hasVectorVersion())
        versions.emplace_back("vector", recordheads::copyVector);

    // The meter records (12 and 13 bytes), the shortest record, a record of exactly one vector
    // and records longer than one; counts around the group of four and the records at the end
    // whose 16 bytes would reach past it.
    const size_t strides[] = {4, 5, 12, 13, 15, 16, 17, 40};
    const size_t counts[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 60, 324, 679};
    constexpr uint8_t GUARD = 0xA5;

    for (const auto& [name, version] : versions) {
        SCOPED_TRACE(name);
        for (size_t stride : strides) {
            for (size_t count : counts) {
                SCOPED_TRACE(testing::Message() << stride << " x " << count);
                const std::vector<uint8_t> wire = records(count, stride);
                const std::vector<uint8_t> host = expected(wire, stride);

                std::vector<uint8_t> copied(wire.size() + 16, GUARD);
                version(wire.data(), copied.data(), count, stride);
                ASSERT_TRUE(std::equal(host.begin(), host.end(), copied.begin()));
                for (size_t i = wire.size(); i < copied.size(); ++i)
                    ASSERT_EQ(copied[i], GUARD) << "written past the records at " << i;

                std::vector<uint8_t> inPlace = wire;
                version(inPlace.data(), inPlace.data(), count, stride);
                ASSERT_EQ(inPlace, host);
            }
        }
    }
}

} // namespace
