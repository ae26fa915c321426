// The unknown device's label read through its bridge's synchronous sender: the memory read frame
// that goes out, the label taken from the amplifier's answer on an upload, nothing sent on a
// download, and every failure (no answer, an amplifier status, no sender) leaving the label and
// falling back to the online state.
#include "VorUzu/comm/UnknownDeviceReader.h"
#include "VorUzu/model/UniqueIDFactory.h"
#include "support/CmdTestTree.h"
#include "support/ScriptedSender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace cmdtest;

constexpr uint32_t kUnknownDeviceSerial = 0x0A0B0C;
constexpr uint16_t kLabelAddress = 0x0123;
constexpr uint8_t kLabelLength = 8;

class UnknownDeviceReader : public cmdtest::TreeFixture {
protected:
    UnknownDeviceReader()
    {
        // As the network service installs it: unknown devices read through the reader.
        services.getDeviceFactory()->setDeviceCreator(CDeviceFactory::E_NODE_UNKNOWN,
                                                      [this](const CDeviceTypeInfo& type, int number) -> IDevice* {
                                                          return new CDeviceUnknown(type, number, &reader);
                                                      });
        bridge = addBridge(1);
        device = addDevice(bridge, DEVICE_TYPE_NS::E_UNKNOWN_DEVICE);
        unknown = dynamic_cast<CDeviceUnknown*>(root.findNode(device));
        EXPECT_NE(unknown, nullptr);
    }

    // Binds the device to a physical device of an unknown model (platform 1, model 0) and brings
    // it online with a label.
    void bindOnline()
    {
        Bytes bytes(CDeviceInfoF4::RECORD_LENGTH, 0);
        bytes[0] = CDeviceInfoF4::FORMAT;
        bytes[1] = static_cast<uint8_t>(kUnknownDeviceSerial >> 16);
        bytes[2] = static_cast<uint8_t>(kUnknownDeviceSerial >> 8);
        bytes[3] = static_cast<uint8_t>(kUnknownDeviceSerial);
        bytes[5] = 1 << 5;  // platform 1
        bytes[11] = kLabelLength;
        bytes[12] = static_cast<uint8_t>(kLabelAddress >> 8);
        bytes[13] = static_cast<uint8_t>(kLabelAddress);
        bytes[14] = CDeviceInfoF4::computeChecksum(bytes.data());
        CDeviceInfoF4 record;
        ASSERT_TRUE(record.setRaw(bytes));
        CDeviceUIDValue value;
        value = record;
        ASSERT_TRUE(unknown->bind(services.getUniqueIDFactory()->getDeviceUID(value)));
        unknown->setOnline(true);
        ASSERT_TRUE(root.setPropertyByAddr(makePA(device, I_CANVAS_LABEL),
                                           static_cast<const IString&>(CSTLString("Before"))));
    }
    std::string label()
    {
        CSTLString text;
        EXPECT_TRUE(root.getPropertyByAddr(makePA(device, I_CANVAS_LABEL), text));
        return text.c_str();
    }

    CScriptedSender sender;
    IBridge* askedFor = nullptr;
    bool hasSender = true;
    CUnknownDeviceReader reader{[this](IBridge& of) -> ISendSync* {
        askedFor = &of;
        return hasSender ? &sender : nullptr;
    }};
    tagPROP_ADDR_BF bridge = PA_NONE;
    tagPROP_ADDR_BF device = PA_NONE;
    CDeviceUnknown* unknown = nullptr;
};

TEST_F(UnknownDeviceReader, AnUploadReadsTheLabelWindowOfTheBoundDevice)
{
    bindOnline();
    sender.then(ampAnswer(memoryFrame(2, kLabelAddress, {0x41, 0x02, 0x41, 0x4D, 0x50, 0xB0, 0x31, 0x00})));

    EXPECT_TRUE(unknown->synchronize(false, true));
    EXPECT_EQ(askedFor, &bridgeAt(bridge));
    ASSERT_EQ(sender.sent.size(), 1u);
    const CP1NLDevCmd command = sentCommand(sender.sent[0]);
    EXPECT_EQ(command.getFrame().getTarget(), kUnknownDeviceSerial);
    // Memory space 2 at the identity's address, over its length; the last byte is the check.
    const Bytes frame = requestFrame(command);
    ASSERT_EQ(frame.size(), 6u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 5), (Bytes{0x05, 0x22, 0x01, 0x23, kLabelLength}));
    EXPECT_EQ(label(), "AMP 1");
    EXPECT_EQ(intAt(device, I_CONN_STATE), 3);
}

TEST_F(UnknownDeviceReader, ADownloadSendsNothing)
{
    bindOnline();
    EXPECT_TRUE(unknown->synchronize(true, true));
    EXPECT_TRUE(sender.sent.empty());
    EXPECT_EQ(label(), "Before");
    EXPECT_EQ(intAt(device, I_CONN_STATE), 3);
}

TEST_F(UnknownDeviceReader, AFailedReadKeepsTheLabel)
{
    const struct {
        const char* name;
        bool hasSender;
        CScriptedSender::Reply reply;
        size_t sent;
    } cases[] = {
        {"session failed", true, noReply(), 1},
        {"amplifier status", true, ampAnswer(statusFrame(5)), 1},
        {"amplifier absent", true, ampAnswer({}, 1), 1},
        {"no sender for the bridge", false, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sender = CScriptedSender();
        hasSender = true;
        unknown->unbind();
        bindOnline();
        // First a synchronisation that succeeds (state 3), then the failing one.
        sender.then(ampAnswer(memoryFrame(2, kLabelAddress, {0x02, 0x4F, 0x4B})));
        ASSERT_TRUE(unknown->synchronize(false, true));
        ASSERT_EQ(label(), "OK");
        ASSERT_EQ(intAt(device, I_CONN_STATE), 3);

        hasSender = c.hasSender;
        if (c.reply)
            sender.then(c.reply);
        EXPECT_FALSE(unknown->synchronize(false, true));
        EXPECT_EQ(sender.sent.size(), 1 + c.sent);
        EXPECT_EQ(label(), "OK");
        EXPECT_EQ(intAt(device, I_CONN_STATE), 2) << "back to plain online";
        EXPECT_TRUE(sender.done());
    }
}

} // namespace
