#include <gtest/gtest.h>

#include <vector>

#include "VorUzu/model/UniqueIDFactory.h"
#include "core/STLString.h"

namespace {

// Serial number 1, platform 1, model 1, variant 0, third value 0; byte 14 is its checksum.
std::vector<uint8_t> goodRecord(uint8_t serialLow = 0x01, uint8_t version = 0x12)
{
    std::vector<uint8_t> bytes = {
        0x04,              // format
        0x00, 0x00, 0x01,  // serial number
        0x00, 0x20,        // platform 1, variant 0
        0x00, 0x20,        // model 1, third value 0
        0x00, 0x00, 0x00,  // not interpreted
        0x00,              // label length
        0x00, 0x00,        // label address
        0x00,              // checksum (below)
        0xAA,              // not interpreted
        version,
    };
    bytes[3] = serialLow;
    bytes[14] = CDeviceInfoF4::computeChecksum(bytes.data());
    return bytes;
}

TEST(DeviceInfoF4, ChecksumOfTheDocumentedRecord)
{
    const std::vector<uint8_t> record = goodRecord();
    EXPECT_EQ(record[14], 0x45);
    CDeviceInfoF4 info;
    EXPECT_FALSE(info.isValid());  // a fresh record fails its own check (its sum is 56)
    uint8_t fresh[14] = {4};
    EXPECT_EQ(CDeviceInfoF4::computeChecksum(fresh), 56);
    ASSERT_TRUE(info.setRaw(record));
    EXPECT_TRUE(info.isValid());
    EXPECT_EQ(info.getSerialNumber(), 1u);
    EXPECT_EQ(info.getPlatformId(), 1);
    EXPECT_EQ(info.getModelNumber(), 1);
    EXPECT_EQ(info.getVariant(), 0);
    EXPECT_EQ(info.getModelSubField(), 0);
    int major = 0, minor = 0;
    info.getVersion(major, minor);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 2);
}

TEST(DeviceInfoF4, FieldsOfAFullRecord)
{
    std::vector<uint8_t> bytes = {0x04, 0xFF, 0xFF, 0xFF, 0x00, 0xA4, 0x00, 0xC3, 0, 0, 0,
                                  0x0C, 0x01, 0x23, 0x00, 0x00, 0x3F};
    bytes[14] = CDeviceInfoF4::computeChecksum(bytes.data());
    CDeviceInfoF4 info;
    ASSERT_TRUE(info.setRaw(bytes));
    EXPECT_EQ(info.getSerialNumber(), 16777215u);
    EXPECT_EQ(info.getPlatformId(), 5);   // 0 * 8 + 0xA4 / 32
    EXPECT_EQ(info.getVariant(), 4);      // 0xA4 % 32
    EXPECT_EQ(info.getModelNumber(), 6);  // 0xC3 / 32
    EXPECT_EQ(info.getModelSubField(), 3);
    EXPECT_EQ(info.getMemoryLength(), 12u);
    EXPECT_EQ(info.getMemoryAddress(), 0x0123u);
    CSTLString serial;
    serial.format("%08d", static_cast<int>(info.getSerialNumber()));
    EXPECT_TRUE(serial.isEqual("16777215"));
}

// A record is taken whole and checked, or not at all.
TEST(DeviceInfoF4, RefusedRecordsLeaveTheRecordAsItWas)
{
    CDeviceInfoF4 info;
    ASSERT_TRUE(info.setRaw(goodRecord(0x07)));
    std::vector<uint8_t> wrongChecksum = goodRecord(0x08);
    wrongChecksum[14] ^= 1;
    std::vector<uint8_t> wrongFormat = goodRecord(0x08);
    wrongFormat[0] = 3;
    wrongFormat[14] = CDeviceInfoF4::computeChecksum(wrongFormat.data());
    std::vector<uint8_t> shortRecord = goodRecord(0x08);
    shortRecord.pop_back();
    std::vector<uint8_t> longRecord = goodRecord(0x08);
    longRecord.push_back(0);

    for (const auto* bytes : {&wrongChecksum, &wrongFormat, &shortRecord, &longRecord})
        EXPECT_FALSE(info.setRaw(*bytes));
    EXPECT_FALSE(info.setRaw(nullptr, 17));
    EXPECT_FALSE(info.setRaw(shortRecord.data(), shortRecord.size()));
    EXPECT_EQ(info.getSerialNumber(), 7u);

    // From a buffer, only the first 17 bytes count: the 20 that a topology carries load.
    std::vector<uint8_t> twenty = goodRecord(0x09);
    twenty.insert(twenty.end(), {0xEE, 0xEE, 0xEE});
    EXPECT_TRUE(info.setRaw(twenty.data(), twenty.size()));
    EXPECT_EQ(info.getSerialNumber(), 9u);
}

TEST(DeviceInfoF4, MemoryTextConversion)
{
    CSTLString text("A\xB0" "B\xBF\xAF\xC0");
    convertDeviceMemoryText(text);
    EXPECT_TRUE(text.isEqual("A B/\xAF\xC0"));
}

CDeviceUIDValue identity(const std::vector<uint8_t>& bytes)
{
    CDeviceInfoF4 record;
    EXPECT_TRUE(record.setRaw(bytes));
    CDeviceUIDValue value;
    value = record;
    return value;
}

TEST(UniqueIDFactory, DeviceIdentityTakesTheTypeOfItsModel)
{
    EXPECT_EQ(identity(goodRecord()).getDevType(), 2);  // platform 1, model 1: M70:4
}

TEST(UniqueIDFactory, NumbersAreSharedByDevicesAndBridgesAndKeptPerIdentity)
{
    CUniqueIDFactory factory;
    CBridgeInfo answer;
    answer.m_identity = 4711;
    answer.m_subnet = 3;
    const CUniqueID device = factory.getDeviceUID(identity(goodRecord(0x01)));
    const CUniqueID bridge = factory.getBridgeUID(CBridgeUIDValue(answer));
    EXPECT_EQ(device.getValue(), 1u);
    EXPECT_EQ(bridge.getValue(), 2u);
    EXPECT_EQ(factory.getDeviceUID(identity(goodRecord(0x02))).getValue(), 3u);
    EXPECT_EQ(factory.getBridgeUID(CBridgeUIDValue(answer)), bridge);

    // The same serial number reporting another version keeps its number; the reverse lookup
    // gives what it reported last.
    EXPECT_EQ(factory.getDeviceUID(identity(goodRecord(0x01, 0x34))), device);
    CDeviceUIDValue found;
    ASSERT_TRUE(factory.findDeviceUIDValue(found, device));
    int major = 0, minor = 0;
    found.getVersion(major, minor);
    EXPECT_EQ(major * 10 + minor, 34);
    EXPECT_EQ(found.getDevType(), 2);

    // A bridge's answer is refreshed under its first key and model values.
    answer.m_subnet = 9;
    CBridgeUIDValue changed(answer);
    changed.m_model[0] = 77;
    factory.getBridgeUID(changed);
    CBridgeUIDValue stored;
    ASSERT_TRUE(factory.findBridgeInfo(stored, bridge));
    EXPECT_EQ(stored.m_info.m_subnet, 9u);
    EXPECT_EQ(stored.m_key, 4711u);
    EXPECT_EQ(stored.m_model[0], 0);

    for (uint32_t never : {0u, 4u, 99u}) {
        EXPECT_FALSE(factory.findDeviceUIDValue(found, CUniqueID(never)));
        EXPECT_FALSE(factory.findBridgeInfo(stored, CUniqueID(never)));
    }
    EXPECT_FALSE(factory.findDeviceUIDValue(found, bridge));
}

// A record that fails its check would collapse every bad device into serial number 0.
TEST(UniqueIDFactory, AnUncheckedRecordIsNoIdentity)
{
    CUniqueIDFactory factory;
    CDeviceUIDValue unchecked;
    EXPECT_TRUE(factory.getDeviceUID(unchecked).isEmpty());
    EXPECT_EQ(factory.getDeviceUID(identity(goodRecord())).getValue(), 1u);
}

} // namespace
