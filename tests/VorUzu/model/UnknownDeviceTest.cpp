// The unknown device: created for every type code without a model, bound only to physical
// devices of unknown models, following their online state, taking its label from device memory
// on an upload (through a scripted memory reader standing in for the bridge's executer), and its
// four attributes in the configuration file.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VorUzu/model/DeviceFactory.h"
#include "VorUzu/model/DeviceUnknown.h"
#include "VorUzu/model/UniqueIDFactory.h"
#include "core/KeyStrings.h"
#include "tests/VorUzu/model/support/IdentityRecord.h"
#include "tests/VorUzu/model/support/MemoryElement.h"
#include "tests/VorUzu/model/support/NodeFixture.h"

namespace nodetest {
namespace {

using Bytes = std::vector<uint8_t>;

// Lets tests write memory as brace lists in Bytes and hand it over as the CSTLVector that the
// reader interface and labelFromMemory take.
CSTLVector<uint8_t> toVector(const Bytes& bytes)
{
    CSTLVector<uint8_t> vector;
    for (uint8_t byte : bytes)
        vector.push_back(byte);
    return vector;
}

// Stands in for the bridge communication: records each read and answers as scripted.
class CScriptedReader : public CDeviceUnknown::IMemoryReader {
public:
    // One scripted reply. A reply with ok false may still carry data, so a test can show that the
    // bytes of a failed read are not used.
    struct SAnswer {
        bool ok;
        Bytes data;
    };

    // Logs the bridge and the request before it looks for an answer, so a read nobody scripted is
    // still recorded. Such a read fails the running test, but ADD_FAILURE does not leave the
    // function, so it returns false itself and leaves data untouched.
    bool readMemory(IBridge& bridge, const CDeviceUnknown::SMemoryRead& read, CSTLVector<uint8_t>& data) override
    {
        bridges.push_back(&bridge);
        reads.push_back(read);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected memory read";
            return false;
        }
        const SAnswer answer = answers.front();
        answers.erase(answers.begin());
        // The data is handed over even when the answer is a failure; the "failed read" case relies
        // on this.
        data = toVector(answer.data);
        return answer.ok;
    }

    // Consumed from the front, one per read, so the order in which a test queues answers is the
    // order of the reads.
    std::vector<SAnswer> answers;
    std::vector<IBridge*> bridges;
    std::vector<CDeviceUnknown::SMemoryRead> reads;
};

// A physical device's identity record: serial number, model identity, label length and address.
struct SIdentity {
    uint32_t serial;
    int platform;
    int model;
    // Length and address travel through the identity record and must come back unchanged in the
    // read request that synchronize issues.
    uint8_t labelLength;
    uint16_t labelAddress;
};
// No model table row has platform 1 with model 0: a physical device of an unknown model.
constexpr SIdentity UNKNOWN_MODEL{0x0A0B0C, 1, 0, 12, 0x0123};
constexpr SIdentity OTHER_UNKNOWN_MODEL{0x000042, 4, 1, 8, 0x0040};
// Platform 5, model 1: a P38 amplifier.
constexpr SIdentity P38_MODEL{0x000777, 5, 1, 3, 20};

// Each test gets its own node tree and scripted reader. The helpers keep the current addresses in
// bridge and device, and a later addUnknown replaces both.
class UnknownDevice : public NodeFixture {
protected:
    UnknownDevice()
    {
        // The creator runs when a device is added, not here, so withReader is looked up at that
        // moment. Each device points to this fixture's own reader, which lets a test refill or
        // reset it after the device exists.
        services.factory().setDeviceCreator(CDeviceFactory::E_NODE_UNKNOWN,
                                            [this](const CDeviceTypeInfo& type, int number) -> IDevice* {
                                                return new CDeviceUnknown(type, number, withReader ? &reader : nullptr);
                                            });
    }

    // Builds a 17-byte record, has it checked by setRaw and returns the number the factory gives
    // it. Equal serial numbers yield the same number within a test, so calling this again for the
    // same SIdentity names the same physical device.
    CUniqueID identity(const SIdentity& id)
    {
        Bytes bytes(CDeviceInfoF4::RECORD_LENGTH, 0);
        modeltest::writeIdentity(bytes.data(), id.serial, id.platform, id.model);
        bytes[11] = id.labelLength;
        // The address is stored high byte first: 0x0123 becomes 0x01 in byte 12 and 0x23 in byte
        // 13.
        bytes[12] = static_cast<uint8_t>(id.labelAddress >> 8);
        bytes[13] = static_cast<uint8_t>(id.labelAddress);
        bytes[16] = 0x21;  // version 2.1
        // Must follow the writes to the identity, length and address bytes, because the checksum
        // is computed over them; changing one afterwards would make setRaw refuse the record.
        bytes[14] = CDeviceInfoF4::computeChecksum(bytes.data());
        CDeviceInfoF4 record;
        EXPECT_TRUE(record.setRaw(bytes));
        CDeviceUIDValue value;
        value = record;
        return services.getUniqueIDFactory()->getDeviceUID(value);
    }

    // A bridge with one unknown device.
    CDeviceUnknown& addUnknown()
    {
        bridge = addBridge(3);
        device = addDevice(bridge, DEVICE_TYPE_NS::E_UNKNOWN_DEVICE);
        return unknownAt(device);
    }
    CDeviceUnknown& unknownAt(tagPROP_ADDR_BF address)
    {
        auto* node = dynamic_cast<CDeviceUnknown*>(root.findNode(address));
        EXPECT_NE(node, nullptr);
        return *node;
    }
    // A device bound to a physical device of an unknown model that is online, with a label.
    CDeviceUnknown& onlineUnknown()
    {
        // Bind comes before setOnline, because an unbound device ignores its online state. The
        // final take drops the events of this setup, so a test sees just what its own calls cause.
        CDeviceUnknown& unknown = addUnknown();
        EXPECT_TRUE(unknown.bind(identity(UNKNOWN_MODEL)));
        unknown.setOnline(true);
        EXPECT_TRUE(setText(device, I_CANVAS_LABEL, "Before"));
        recorder.take();
        return unknown;
    }
    CCfgDevInfo infoOf(tagPROP_ADDR_BF address)
    {
        CCfgDevInfo info;
        unknownAt(address).getDevInfo(info);
        return info;
    }

    // Has to be changed before a device is added; a device that already exists keeps the reader it
    // was created with.
    bool withReader = true;
    CScriptedReader reader;
    tagPROP_ADDR_BF bridge = PA_NONE;
    tagPROP_ADDR_BF device = PA_NONE;
};

TEST_F(UnknownDevice, TheFactoryCreatesItForEveryCodeWithoutAModel)
{
    const tagPROP_ADDR_BF subnet = addBridge(1);
    // 6 is the bridge's code and 8 a hole in the P34 range: no device record has them.
    for (int type : {0, 6, 8, 19, -1, 1000}) {
        SCOPED_TRACE(type);
        const tagPROP_ADDR_BF address = addDevice(subnet, type);
        auto* node = dynamic_cast<CDeviceUnknown*>(root.findNode(address));
        ASSERT_NE(node, nullptr);
        CCfgDevInfo info;
        node->getDevInfo(info);
        // The requested code is not kept: a device asked for as -1 or 1000 reports the unknown
        // type like the one asked for as 0.
        EXPECT_EQ(info.m_devType, DEVICE_TYPE_NS::E_UNKNOWN_DEVICE);
        EXPECT_STREQ(info.m_strManufacturer.c_str(), "Unknown");
        EXPECT_STREQ(info.m_strModel.c_str(), "Unknown");
        EXPECT_EQ(node->getChannelCount(), 0u);
        EXPECT_TRUE(channelsOf(address).empty());
    }
    // The counter-check: codes that do have a model must not end up as the unknown device.
    for (int type : {DEVICE_TYPE_NS::E_P1_M90_4, DEVICE_TYPE_NS::E_P34_M30_8, DEVICE_TYPE_NS::E_P38_VT_2500}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(dynamic_cast<CDeviceUnknown*>(root.findNode(addDevice(subnet, type))), nullptr);
    }
}

TEST_F(UnknownDevice, OnlyAPhysicalDeviceOfAnUnknownModelIsAccepted)
{
    CDeviceUnknown& unknown = addUnknown();
    const struct {
        const char* name;
        CUniqueID id;
        bool accepted;
    } cases[] = {
        {"empty identity", CUniqueID(), false},
        {"identity the factory never gave", CUniqueID(999), false},
        {"known model", identity(P38_MODEL), false},
        {"unknown model", identity(UNKNOWN_MODEL), true},
    };
    // Drops the events of adding the bridge and the device, so the check at the end covers the
    // refusals alone.
    recorder.take();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The accepted case is only asked about and never bound. The device therefore stays
        // unbound throughout, and even a positive answer must cause no event.
        EXPECT_EQ(unknown.acceptsIdentity(c.id), c.accepted);
        if (!c.accepted) {
            EXPECT_FALSE(unknown.bind(c.id));
            EXPECT_FALSE(unknown.isBound());
            EXPECT_EQ(intAt(device, I_CONN_STATE), 0);
        }
    }
    EXPECT_TRUE(recorder.take().empty()) << "a refusal changes nothing";
}

TEST_F(UnknownDevice, BindingFollowsThePhysicalDevice)
{
    CDeviceUnknown& unknown = addUnknown();
    const CUniqueID id = identity(UNKNOWN_MODEL);
    // Going online before the binding is not remembered either: after the bind below, the device
    // starts offline in state 1.
    unknown.setOnline(true);
    EXPECT_EQ(intAt(device, I_CONN_STATE), 0) << "nothing happens while unbound";
    recorder.take();

    ASSERT_TRUE(unknown.bind(id));
    EXPECT_TRUE(unknown.isBound());
    EXPECT_FALSE(unknown.isOnline());
    EXPECT_EQ(unknown.getBindingState(), CDeviceUnknown::BIND_OFFLINE);
    EXPECT_EQ(intAt(device, I_CONN_STATE), 1);
    // Binding reports exactly one change, that of the connection state.
    EXPECT_EQ(recorder.take(), (Events{changed(device, I_CONN_STATE)}));
    CCfgDevInfo info = infoOf(device);
    EXPECT_EQ(info.m_uniqueID, id);
    // 0x0A0B0C is 10 * 65536 + 11 * 256 + 12 = 658188, padded with zeros to eight digits.
    EXPECT_STREQ(info.m_strSerialNo.c_str(), "00658188");  // 0x0A0B0C
    EXPECT_STREQ(info.m_strVersion.c_str(), "2.1");
    // The same identity is accepted at the end of this test, after unbind, so it is the existing
    // binding that refuses it here.
    EXPECT_FALSE(unknown.bind(identity(OTHER_UNKNOWN_MODEL))) << "already bound";
    EXPECT_FALSE(unknown.clearIdentity()) << "bound";

    unknown.setOnline(true);
    EXPECT_TRUE(unknown.isOnline());
    EXPECT_EQ(unknown.getBindingState(), CDeviceUnknown::BIND_ONLINE);
    // The serial is given only while the device is online; offline or unbound it reads 0, although
    // the binding itself remains when the device goes offline.
    EXPECT_EQ(unknown.getSerial(), UNKNOWN_MODEL.serial);
    EXPECT_EQ(intAt(device, I_CONN_STATE), 2);

    unknown.setOnline(false);
    EXPECT_FALSE(unknown.isOnline());
    EXPECT_EQ(unknown.getBindingState(), CDeviceUnknown::BIND_OFFLINE);
    EXPECT_EQ(unknown.getSerial(), 0u);
    EXPECT_EQ(intAt(device, I_CONN_STATE), 1);

    // Unbinds straight from the online state: one call must clear the binding, the online flag,
    // the serial and the identity texts, with no setOnline(false) first.
    unknown.setOnline(true);
    unknown.unbind();
    EXPECT_FALSE(unknown.isBound());
    EXPECT_FALSE(unknown.isOnline());
    EXPECT_EQ(unknown.getBindingState(), CDeviceUnknown::BIND_NONE);
    EXPECT_EQ(unknown.getSerial(), 0u);
    EXPECT_EQ(intAt(device, I_CONN_STATE), 0);
    info = infoOf(device);
    EXPECT_TRUE(info.m_uniqueID.isEmpty());
    EXPECT_STREQ(info.m_strSerialNo.c_str(), "");
    EXPECT_STREQ(info.m_strVersion.c_str(), "");
    EXPECT_TRUE(unknown.clearIdentity());

    EXPECT_TRUE(unknown.bind(identity(OTHER_UNKNOWN_MODEL))) << "free again";
}

// Runs one synchronisation per case and checks the request, the resulting state and the label. In
// the first case 0x41 is skipped, 0x02 starts the label, 0xB0 turns into a blank and 0x00 ends it,
// giving "AMP 1". An upload with data but no start byte empties the label, while an upload with no
// data at all keeps "Before".
TEST_F(UnknownDevice, SynchronisingReadsTheLabelOnUploadOnly)
{
    // Address and length come from the identity record; the second flag picks state 3 over 2.
    const struct {
        const char* name;
        bool download;
        bool flag;
        CScriptedReader::SAnswer answer;
        bool result;
        int state;
        std::string label;
    } cases[] = {
        {"upload", false, false, {true, {0x41, 0x02, 0x41, 0x4D, 0x50, 0xB0, 0x31, 0x00}}, true, 2, "AMP 1"},
        {"upload, second flag", false, true, {true, {0x02, 0x4C, 0x45, 0x46, 0x54}}, true, 3, "LEFT"},
        {"upload without 0x02", false, false, {true, {0x41, 0x4D, 0x50}}, true, 2, ""},
        {"upload without data", false, true, {true, {}}, true, 3, "Before"},
        {"download", true, true, {true, {}}, true, 3, "Before"},
        {"download brings data", true, false, {true, {0x02, 0x41}}, true, 2, "Before"},
        {"failed read", false, true, {false, {0x02, 0x41}}, false, 2, "Before"},
        {"failed download", true, false, {false, {}}, false, 2, "Before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root.removeAllNodes();
        // Resets the answers and the recorded reads in place, so the address the devices hold
        // stays valid.
        reader = CScriptedReader();
        CDeviceUnknown& unknown = onlineUnknown();
        // Queued after the setup on purpose: if binding or going online read memory, the reader
        // would find no answer and fail the test.
        reader.answers.push_back(c.answer);

        EXPECT_EQ(unknown.synchronize(c.download, c.flag), c.result);
        ASSERT_EQ(reader.reads.size(), 1u);
        const CDeviceUnknown::SMemoryRead& read = reader.reads[0];
        EXPECT_EQ(reader.bridges[0], root.findNode(bridge)) << "through the device's own bridge";
        EXPECT_EQ(read.target, UNKNOWN_MODEL.serial);
        EXPECT_EQ(read.type, 2);
        EXPECT_EQ(read.address, UNKNOWN_MODEL.labelAddress);
        EXPECT_EQ(read.length, UNKNOWN_MODEL.labelLength);
        EXPECT_TRUE(read.readOnUpload);
        EXPECT_EQ(read.download, c.download);
        // The request carries the state that was asked for, even when the read fails and the
        // device ends in state 2 instead.
        EXPECT_EQ(read.newState, c.flag ? 3 : 2);
        EXPECT_EQ(intAt(device, I_CONN_STATE), c.state);
        EXPECT_EQ(textAt(device, I_CANVAS_LABEL), c.label);
    }
}

TEST_F(UnknownDevice, ASynchronisationThatFailsAfterASyncedOneFallsBackToOnline)
{
    CDeviceUnknown& unknown = onlineUnknown();
    reader.answers = {{true, {0x02, 0x58}}, {false, {}}};
    ASSERT_TRUE(unknown.synchronize(false, true));
    ASSERT_EQ(intAt(device, I_CONN_STATE), 3);
    // The label changes before the state, so whoever reacts to the state event already finds the
    // new label. Taking the events here also leaves the second synchronisation with a list of its
    // own.
    EXPECT_EQ(recorder.take(), (Events{changed(device, I_CANVAS_LABEL), changed(device, I_CONN_STATE)}));

    EXPECT_FALSE(unknown.synchronize(false, true));
    EXPECT_EQ(intAt(device, I_CONN_STATE), 2);
    // 0x58 from the first read is "X"; the failed second read leaves it in place and reports only
    // the drop from 3 to 2.
    EXPECT_EQ(textAt(device, I_CANVAS_LABEL), "X");
    EXPECT_EQ(recorder.take(), (Events{changed(device, I_CONN_STATE)}));
}

// Both refusals come before the reader is reached: no answer is scripted, and the list of reads
// stays empty.
TEST_F(UnknownDevice, NothingIsReadUnlessBoundAndOnline)
{
    CDeviceUnknown& unknown = addUnknown();
    EXPECT_FALSE(unknown.synchronize(false, false)) << "unbound";
    ASSERT_TRUE(unknown.bind(identity(UNKNOWN_MODEL)));
    EXPECT_FALSE(unknown.synchronize(false, false)) << "offline";
    EXPECT_EQ(intAt(device, I_CONN_STATE), 1);
    EXPECT_TRUE(reader.reads.empty());
}

TEST_F(UnknownDevice, WithoutAReaderTheReadFails)
{
    // Set before onlineUnknown, since the creator looks at it while the device is being added.
    withReader = false;
    CDeviceUnknown& unknown = onlineUnknown();
    EXPECT_FALSE(unknown.synchronize(false, false));
    EXPECT_EQ(intAt(device, I_CONN_STATE), 2);
    EXPECT_EQ(textAt(device, I_CANVAS_LABEL), "Before");
}

// Bytes are judged raw, before conversion: a plain '.' (0x2E) ends the label, while 0xBE is kept
// and then becomes '.'. The blocks 0xB0 to 0xBF map to 0x20 to 0x2F, so a label contains a blank
// only if memory holds 0xB0. Other high bytes are written as UTF-8, for example 0x80 as the three
// bytes of the euro sign.
TEST(UnknownDeviceLabel, TheLabelIsTheRunAfterTheFirstStartByte)
{
    const struct {
        const char* name;
        Bytes memory;
        std::string label;
    } cases[] = {
        {"documented example", {0x41, 0x02, 0x41, 0x4D, 0x50, 0xB0, 0x31, 0x00}, "AMP 1"},
        {"no start byte", {0x41, 0x4D, 0x50}, ""},
        {"nothing", {}, ""},
        {"start byte last", {0x41, 0x02}, ""},
        {"runs to the end", {0x02, 0x42, 0x43}, "BC"},
        {"a second start byte ends it", {0x02, 0x42, 0x02, 0x43}, "B"},
        {"'.' ends it, '/' does not", {0x02, 0x2F, 0x41, 0x2E, 0x42}, "/A"},
        {"a plain blank ends it", {0x02, 0x41, 0x20, 0x42}, "A"},
        {"0xB0 to 0xBF are blank to '/'", {0x02, 0xB0, 0xB1, 0xBE, 0xBF}, " !./"},
        // Kept raw, these would be no UTF-8 and change on the configuration file's round trip.
        {"other high bytes are Windows-1252", {0x02, 0x41, 0xC0, 0xAF, 0x80}, "A\xC3\x80\xC2\xAF\xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(CDeviceUnknown::labelFromMemory(toVector(c.memory)).c_str()), c.label);
    }
}

TEST_F(UnknownDevice, SavesExactlyFourAttributesAndLoadsOnlyItsLabel)
{
    CDeviceUnknown& unknown = addUnknown();
    ASSERT_TRUE(setText(device, I_CANVAS_LABEL, "Rack <7> & \"spare\""));
    ASSERT_TRUE(unknown.bind(identity(UNKNOWN_MODEL)));  // a bound device stores no serial

    CMemoryElement saved;
    unknown.save(saved);
    // The order of the names is compared too, not just the set.
    EXPECT_EQ(saved.names(), (std::vector<std::string>{"PLFID", "MDLID", "strName", "propAddr"}));
    EXPECT_EQ(saved.text("PLFID"), "0");
    EXPECT_EQ(saved.text("MDLID"), "0");
    EXPECT_EQ(saved.text("strName"), "Rack <7> & \"spare\"");
    EXPECT_EQ(saved.text("propAddr"), std::to_string(device.raw));

    // Everything but the label belongs to the loader.
    CDeviceUnknown& other = unknownAt(addDevice(bridge, 8));
    // Platform 5 with model 1 is a known model, yet loading it must not change the device's type.
    // The nested channel has a strName of its own, which must not replace "Loaded".
    CMemoryElement element;
    element.setRaw("PLFID", "5");
    element.setRaw("MDLID", "1");
    element.setRaw("strSerialNo", "00000042");
    element.setRaw("strName", "Loaded");
    element.setRaw("power", "-1");
    element.setRaw("propAddr", "12345");
    element.add("channel").setRaw("strName", "ch");
    other.load(element);
    CCfgDevInfo info;
    other.getDevInfo(info);
    EXPECT_STREQ(info.m_strName.c_str(), "Loaded");
    EXPECT_EQ(info.m_devType, DEVICE_TYPE_NS::E_UNKNOWN_DEVICE);
    EXPECT_STREQ(info.m_strSerialNo.c_str(), "");
    EXPECT_FALSE(boolAt(other.getNodeAddr(), I_DESIRED_PWR_ON));

    // The label is overwritten, not kept: "Loaded" from the previous load gives way to an empty
    // text.
    CMemoryElement unnamed;
    other.load(unnamed);
    other.getDevInfo(info);
    EXPECT_STREQ(info.m_strName.c_str(), "") << "a missing label loads empty";

    // What it saves loads back into the same element.
    CDeviceUnknown& reloaded = unknownAt(addDevice(bridge, 0));
    // The first device was bound when saved and this one is not, so equal names also show that a
    // binding adds no attribute. The propAddr values are left out of the comparison because each
    // device saves its own address.
    reloaded.load(saved);
    CMemoryElement again;
    reloaded.save(again);
    EXPECT_EQ(again.text("strName"), saved.text("strName"));
    EXPECT_EQ(again.names(), saved.names());
}

} // namespace
} // namespace nodetest
