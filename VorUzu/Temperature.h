#pragma once
// The heat-sink temperatures of one amplifier. They are read on demand from the amplifier's
// memory (a calibration block once, then the temperature block on every read), turned into
// percentages of each sensor's calibrated range, and answered per channel while the reading is
// fresh (the validity time since the last decoded block, on the program's clock).
//
// Two ways to read: synchronously through a sender (the caller waits for the bridge), or asked
// for (requestRead) through the two read modules, which the owning device runs among its command
// modules; the blocks are then decoded when the replies come back, and nobody waits for them.
//
// The temperature block holds one byte per sensor and then the reference byte r. While r lies
// below the reference full scale, the sensors are compensated by (r - threshold) x factor; at
// or above it by 255 x factor.
//
// A calibration whose full scale does not lie above its zero (sensor or reference) would divide
// by zero or wrap around; it is refused like a failed read.
#include <cstdint>

#include "VorUzu/comm/IMemoryReadCallback.h"
#include "VorUzu/comm/MemoryRead.h"
#include "core/GenericMutex.h"
#include "core/STLVector.h"

class ISendSync;

class CTemperature : public CGenericMutex, public IMemoryReadCallback {
public:
    // The contexts of the two read modules.
    static constexpr int32_t READ_CALIBRATION = 1;
    static constexpr int32_t READ_TEMPERATURES = 2;

    // deviceNumber belongs to the owning device and lives as long as this object; the readers
    // address the amplifier by it and send nothing while it is 0.
    CTemperature(const uint32_t& deviceNumber, uint32_t channelCount, uint32_t channelsPerSensor,
                 uint16_t temperatureAddress, uint8_t temperatureBytes, uint16_t calibrationAddress,
                 uint8_t calibrationBytes, uint32_t validityMs);

    // Reads (while uncalibrated) the calibration and then the temperatures through the sender;
    // false without a sender or when a read or decode fails.
    bool readTemperatures(ISendSync* sender);
    // Asks for the calibration (while uncalibrated, the temperatures follow once it is decoded)
    // or the temperatures; a read already asked for and not yet answered is not asked again.
    // True when a read is under way; false while the read modules are not online (they send
    // nothing then).
    bool requestRead();
    // The end of a requested read, on the thread that collects the bridge's sessions: the block
    // is decoded as by readTemperatures. A failed read leaves the last values to go stale.
    void onMemoryRead(int32_t context, bool failed) override;
    // The read modules, for the owner's command generator.
    CMemoryRead& calibrationReader() { return m_calibrationReader; }
    CMemoryRead& temperatureReader() { return m_temperatureReader; }
    // The channel's (1-based) sensor value in percent; false and 0 when the reading is not
    // fresh or the channel has no sensor.
    bool getTemperature(unsigned& value, unsigned channel);
    bool isFresh();

private:
    // False (and calibrated or valid cleared) for a block of another length or an unusable
    // calibration. Called under the object's lock.
    bool decodeCalibration(const CSTLVector<unsigned char>& block);
    bool decodeTemperatures(const CSTLVector<unsigned char>& block);
    bool isFreshLocked() const;

    uint32_t m_nChannels;
    uint32_t m_nChannelsPerSensor;
    uint32_t m_nTemperatureBytes;
    uint32_t m_nCalibrationBytes;
    uint32_t m_nValidityMs;
    CSTLVector<uint32_t> m_sensorValues;
    CMemoryRead m_calibrationReader;
    CMemoryRead m_temperatureReader;
    uint32_t m_nSensorZero = 0;
    uint32_t m_nSensorFullScale = 0;
    uint32_t m_nReferenceZero = 0;
    uint32_t m_nReferenceFullScale = 0;
    uint32_t m_nCompThreshold = 0;
    uint32_t m_nCompFactor = 0;
    uint32_t m_nReferenceValue = 0;
    bool m_bCalibrated = false;
    bool m_bValid = false;
    uint32_t m_nTimeStamp = 0;
};
