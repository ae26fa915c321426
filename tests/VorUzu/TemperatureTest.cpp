// Temperature reading: calibration and compensation worked through tables of memory blocks as
// the amplifier answers them, refused calibrations, freshness on a test clock, the channel and
// sensor bounds, and reads that are asked for and decoded when their replies come back.
#include "VorUzu/DeviceCommon.h"
#include "VorUzu/Temperature.h"
#include "platform/Clock.h"
#include "tests/VorUzu/comm/support/ScriptedSender.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace cmdtest;

// The memory windows of a four-channel P38 or P1 amplifier and of a P34 one, as the drivers
// read them.
using SWindows = CDeviceCommon::SPlatform;
constexpr const SWindows& kP38Windows = CDeviceCommon::PLATFORM_P38;
constexpr const SWindows& kP34Windows = CDeviceCommon::PLATFORM_P34;

// Calibration: sensor full scale 200, zero 50 (sensors and reference), byte 2 unused, threshold
// 100, factor 2, reference full scale 150.
const Bytes kCalibration{200, 50, 0xEE, 100, 2, 150};

class Temperature : public testing::Test {
protected:
    CTemperature make(uint32_t channels, const SWindows& windows = kP38Windows)
    {
        return CTemperature(number, channels, windows.channelsPerSensor, windows.temperatureAddress,
                            windows.temperatureBytes, windows.calibrationAddress, windows.calibrationBytes,
                            windows.temperatureValidityMs);
    }
    void answerCalibration(const Bytes& block, const SWindows& windows = kP38Windows)
    {
        sender.then(ampAnswer(memoryFrame(3, windows.calibrationAddress, block)));
    }
    void answerTemperatures(const Bytes& block, const SWindows& windows = kP38Windows)
    {
        sender.then(ampAnswer(memoryFrame(3, windows.temperatureAddress, block)));
    }
    // Every channel's value, 0 where the query failed.
    static std::vector<unsigned> values(CTemperature& temperature, unsigned channels)
    {
        std::vector<unsigned> result;
        for (unsigned channel = 1; channel <= channels; ++channel) {
            unsigned value = 12345;
            const bool ok = temperature.getTemperature(value, channel);
            EXPECT_TRUE(ok || value == 0) << "a failed query reports 0, channel " << channel;
            result.push_back(value);
        }
        return result;
    }

    uint32_t number = 1001;
    platform::TestClock clock{100000};
    platform::ScopedClock scoped{clock};
    CScriptedSender sender;
};

TEST_F(Temperature, SensorBytesBecomeCompensatedPercentagesOfTheCalibratedRange)
{
    struct Case {
        const char* name;
        Bytes block;  // four sensor bytes, then the reference byte
        std::vector<unsigned> expected;
    };
    const Case cases[] = {
        // Reference below its full scale: compensation (120 - 100) x 2 = 40 on every sensor.
        {"compensated", {60, 10, 200, 110}, {33, 0, 126, 66}},
        // Reference below the threshold: no compensation.
        {"reference below threshold", {80, 50, 49, 200, 90}, {20, 0, 0, 100}},
        // Reference at its full scale: 255 x 2 on every sensor.
        {"reference at full scale", {0, 50, 100, 200, 150}, {306, 340, 373, 440}},
        {"reference above full scale", {0, 0, 0, 0, 255}, {306, 306, 306, 306}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTemperature temperature = make(4);
        Bytes block = c.block;
        if (block.size() == 4)
            block.push_back(120);
        answerCalibration(kCalibration);
        answerTemperatures(block);
        ASSERT_TRUE(temperature.readTemperatures(&sender));
        EXPECT_EQ(values(temperature, 4), c.expected);
        EXPECT_TRUE(sender.done());
    }
}

TEST_F(Temperature, AskedForReadsGoCalibrationFirstAndARefusedCalibrationIsAskedForAgain)
{
    CTemperature temperature = make(4);
    CMemoryRead& calibration = temperature.calibrationReader();
    CMemoryRead& temperatures = temperature.temperatureReader();
    EXPECT_FALSE(temperature.requestRead()) << "the read modules are not online";
    for (CMemoryRead* reader : {&calibration, &temperatures})
        ASSERT_TRUE(reader->execute(sender, ICmdGenModule::DIRECTION_DOWNLOAD, ICmdGenModule::STATE_ONLINE));

    const struct {
        const char* name;
        CScriptedSender::Reply reply;
    } refused[] = {
        {"no answer", noReply()},
        {"full scale at the zero", ampAnswer(memoryFrame(3, kP38Windows.calibrationAddress, {50, 50, 0, 100, 2, 150}))},
        {"a short block", ampAnswer(memoryFrame(3, kP38Windows.calibrationAddress, {200, 50, 0}))},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(temperature.requestRead());
        ASSERT_TRUE(cmdtest::answerPrepared(calibration, c.reply));
        EXPECT_EQ(temperatures.hasMessage(), 0u) << "no temperatures without a calibration";
        EXPECT_FALSE(temperature.isFresh());
    }

    ASSERT_TRUE(temperature.requestRead());
    ASSERT_TRUE(cmdtest::answerPrepared(calibration, ampAnswer(memoryFrame(3, kP38Windows.calibrationAddress, kCalibration))));
    ASSERT_TRUE(cmdtest::answerPrepared(temperatures,
                                        ampAnswer(memoryFrame(3, kP38Windows.temperatureAddress, {60, 10, 200, 110, 120}))));
    EXPECT_EQ(values(temperature, 4), (std::vector<unsigned>{33, 0, 126, 66}));
    ASSERT_TRUE(temperature.requestRead());
    EXPECT_EQ(calibration.hasMessage(), 0u) << "calibrated once for good";
    EXPECT_NE(temperatures.hasMessage(), 0u);
    EXPECT_TRUE(sender.sent.empty()) << "asked-for reads never go through the synchronous sender";
}

TEST_F(Temperature, TwoChannelsShareASensorOnP34)
{
    CTemperature temperature = make(8, kP34Windows);
    answerCalibration(kCalibration, kP34Windows);
    answerTemperatures({65, 80, 95, 200, 90}, kP34Windows);
    ASSERT_TRUE(temperature.readTemperatures(&sender));
    EXPECT_EQ(values(temperature, 8), (std::vector<unsigned>{10, 10, 20, 20, 30, 30, 100, 100}));
    // The reads went to the P34 windows.
    ASSERT_EQ(sender.sent.size(), 2u);
    EXPECT_EQ(cmdtest::requestFrame(cmdtest::sentCommand(sender.sent[0]))[2], 0);
    EXPECT_EQ(cmdtest::requestFrame(cmdtest::sentCommand(sender.sent[0]))[3], kP34Windows.calibrationAddress);
    EXPECT_EQ(cmdtest::requestFrame(cmdtest::sentCommand(sender.sent[1]))[3], kP34Windows.temperatureAddress);
}

TEST_F(Temperature, UnusableCalibrationIsAFailedReadAndIsReadAgain)
{
    const Bytes refused[] = {
        {50, 50, 0, 100, 2, 150},   // sensor full scale equal to the zero
        {40, 50, 0, 100, 2, 150},   // sensor full scale below the zero
        {200, 50, 0, 100, 2, 50},   // reference full scale equal to the zero
        {200, 50, 0, 100, 2, 10},   // reference full scale below the zero
        {200, 50, 0, 100, 2},       // one byte short
        {200, 50, 0, 100, 2, 150, 0},
    };
    for (const Bytes& block : refused) {
        SCOPED_TRACE(testing::PrintToString(block));
        CTemperature temperature = make(4);
        answerCalibration(block);
        EXPECT_FALSE(temperature.readTemperatures(&sender));
        EXPECT_FALSE(temperature.isFresh());
        // The next read asks for the calibration again.
        answerCalibration(kCalibration);
        answerTemperatures({60, 60, 60, 60, 90});
        EXPECT_TRUE(temperature.readTemperatures(&sender));
        EXPECT_EQ(values(temperature, 1), std::vector<unsigned>{6});
        EXPECT_TRUE(sender.done());
    }
}

TEST_F(Temperature, CalibrationIsReadOnceAndKeptThroughFailedTemperatureReads)
{
    CTemperature temperature = make(4);
    answerCalibration(kCalibration);
    answerTemperatures({60, 60, 60, 60, 90});
    ASSERT_TRUE(temperature.readTemperatures(&sender));

    // A block of another length fails and drops the reading at once.
    answerTemperatures({60, 60, 60, 90});
    EXPECT_FALSE(temperature.readTemperatures(&sender));
    EXPECT_FALSE(temperature.isFresh());
    EXPECT_EQ(values(temperature, 4), std::vector<unsigned>(4, 0));

    // Without a new calibration read the next block is decoded again.
    answerTemperatures({80, 80, 80, 80, 90});
    EXPECT_TRUE(temperature.readTemperatures(&sender));
    EXPECT_EQ(values(temperature, 4), std::vector<unsigned>(4, 20));
    EXPECT_EQ(sender.sent.size(), 4u);
    EXPECT_TRUE(sender.done());
}

TEST_F(Temperature, ReadingStaysFreshForItsValidityTime)
{
    struct Case {
        const char* name;
        uint32_t start;
        uint32_t after;
        bool fresh;
    };
    const Case cases[] = {
        {"at once", 100000, 0, true},
        {"at the limit", 100000, 4000, true},
        {"one millisecond later", 100000, 4001, false},
        {"across the clock's wrap", 0xFFFFF000u, 4000, true},
        {"stale across the wrap", 0xFFFFF000u, 4001, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock.set(c.start);
        CTemperature temperature = make(4);
        answerCalibration(kCalibration);
        answerTemperatures({80, 80, 80, 80, 90});
        ASSERT_TRUE(temperature.readTemperatures(&sender));
        clock.advance(c.after);
        EXPECT_EQ(temperature.isFresh(), c.fresh);
        EXPECT_EQ(values(temperature, 4), std::vector<unsigned>(4, c.fresh ? 20 : 0));
    }
}

TEST_F(Temperature, FailedReadKeepsThePreviousValuesUntilTheyGoStale)
{
    CTemperature temperature = make(4);
    answerCalibration(kCalibration);
    answerTemperatures({80, 80, 80, 80, 90});
    ASSERT_TRUE(temperature.readTemperatures(&sender));
    clock.advance(3000);
    sender.then(noReply());
    EXPECT_FALSE(temperature.readTemperatures(&sender));
    EXPECT_EQ(values(temperature, 1), std::vector<unsigned>{20});
    clock.advance(1001);
    EXPECT_EQ(values(temperature, 1), std::vector<unsigned>{0});
}

TEST_F(Temperature, ChannelsWithoutASensorReportNothing)
{
    struct Case {
        const char* name;
        uint32_t channels;
        SWindows windows;
        Bytes block;
        std::vector<unsigned> expected;  // channels 0 to channels + 1
    };
    const Case cases[] = {
        {"four channels", 4, kP38Windows, {80, 95, 110, 200, 90}, {0, 20, 30, 40, 100, 0}},
        // An odd channel count leaves the last channel without a sensor of its own: one sensor
        // byte, the reference, and the rest of the block unused.
        {"three channels, two per sensor", 3, kP34Windows, {80, 90, 0, 0, 0}, {0, 20, 20, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTemperature temperature = make(c.channels, c.windows);
        answerCalibration(kCalibration, c.windows);
        answerTemperatures(c.block, c.windows);
        ASSERT_TRUE(temperature.readTemperatures(&sender));
        std::vector<unsigned> got;
        for (unsigned channel = 0; channel <= c.channels + 1; ++channel) {
            unsigned value = 7;
            temperature.getTemperature(value, channel);
            got.push_back(value);
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(Temperature, BlockTooShortForTheSensorsFails)
{
    // Eight sensors cannot fit five bytes with the reference after them.
    CTemperature temperature = make(8);
    answerCalibration(kCalibration);
    answerTemperatures({80, 80, 80, 80, 90});
    EXPECT_FALSE(temperature.readTemperatures(&sender));
    EXPECT_EQ(values(temperature, 8), std::vector<unsigned>(8, 0));
}

TEST_F(Temperature, NothingIsReadWithoutSenderOrAmplifier)
{
    CTemperature temperature = make(4);
    EXPECT_FALSE(temperature.readTemperatures(nullptr));
    number = 0;  // not online: the readers address nothing
    EXPECT_FALSE(temperature.readTemperatures(&sender));
    EXPECT_TRUE(sender.sent.empty());
}

} // namespace
