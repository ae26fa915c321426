// Arbitrary answers to the reads of an amplifier's calibration and temperature blocks, over
// several reads with the clock moving between them, for either platform's windows and any
// channel count: nothing crashes or divides by zero, a failed query reports 0, a read that
// succeeded gives every channel with a sensor a fresh value, and nothing is fresh unless some
// read succeeded within the validity time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "VorUzu/DeviceCommon.h"
#include "VorUzu/Temperature.h"
#include "platform/Clock.h"
#include "tests/VorUzu/fuzz/FuzzInput.h"
#include "tests/VorUzu/fuzz/MemoryReplySender.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    fuzzdrv::CInput input(data, size);
    const uint8_t shape = input.byte();
    // The windows of the four-channel platforms or of the eight-channel one.
    const CDeviceCommon::SPlatform& windows = (shape & 1) ? CDeviceCommon::PLATFORM_P34 : CDeviceCommon::PLATFORM_P38;
    const uint32_t channels = (shape >> 1) & 0x0F;
    // The block lengths are the platform's (5 and 6) unless the shape asks for others.
    const uint8_t temperatureBytes = (shape & 0x20) ? input.byte() & 0x0F : windows.temperatureBytes;
    const uint8_t calibrationBytes = (shape & 0x40) ? input.byte() & 0x0F : windows.calibrationBytes;

    platform::TestClock clock(0xFFFFF000u);  // the tick counter wraps during the run
    platform::ScopedClock scoped(clock);
    const uint32_t deviceNumber = 1 + (shape >> 7);
    CTemperature temperature(deviceNumber, channels, windows.channelsPerSensor, windows.temperatureAddress,
                             temperatureBytes, windows.calibrationAddress, calibrationBytes, windows.temperatureValidityMs);
    fuzzdrv::CMemoryReplySender bridge(input);

    uint32_t sinceSuccess = UINT32_MAX;
    const uint32_t sensorChannels = channels / windows.channelsPerSensor * windows.channelsPerSensor;
    while (!input.empty()) {
        const bool read = temperature.readTemperatures(&bridge);
        if (read)
            sinceSuccess = 0;
        for (unsigned channel = 0; channel <= channels + 1; ++channel) {
            unsigned value = 12345;
            const bool answered = temperature.getTemperature(value, channel);
            if (!answered && value != 0)
                std::abort();
            if (read && answered != (channel >= 1 && channel <= sensorChannels))
                std::abort();
        }
        if (temperature.isFresh() && sinceSuccess > windows.temperatureValidityMs)
            std::abort();
        const uint32_t step = input.byte() * 40u;
        clock.advance(step);
        if (sinceSuccess != UINT32_MAX)
            sinceSuccess += step;
    }
    return 0;
}
