#include "VorUzu/Temperature.h"

#include <algorithm>
#include <mutex>

#include "platform/Clock.h"

namespace {

// The memory space of the calibration and temperature blocks.
constexpr uint8_t kMemoryType = 3;
// The compensation used once the reference reaches its full scale.
constexpr uint32_t kFullCompensation = 255;

// The calibration block's bytes. The sensors and the reference share their zero (byte 1);
// byte 2 is not used.
constexpr int32_t CAL_SENSOR_FULL_SCALE = 0;
constexpr int32_t CAL_ZERO = 1;
constexpr int32_t CAL_THRESHOLD = 3;
constexpr int32_t CAL_FACTOR = 4;
constexpr int32_t CAL_REFERENCE_FULL_SCALE = 5;
constexpr uint32_t CAL_MIN_BYTES = CAL_REFERENCE_FULL_SCALE + 1;

// value above zero, as a percentage of the range from zero to full scale (full scale > zero).
uint32_t percentOfRange(uint32_t value, uint32_t zero, uint32_t fullScale)
{
    const uint32_t above = value > zero ? value - zero : 0;
    return above * 100 / (fullScale - zero);
}

} // namespace

CTemperature::CTemperature(const uint32_t& deviceNumber, uint32_t channelCount, uint32_t channelsPerSensor,
                           uint16_t temperatureAddress, uint8_t temperatureBytes, uint16_t calibrationAddress,
                           uint8_t calibrationBytes, uint32_t validityMs)
    : m_nChannels(channelCount),
      m_nChannelsPerSensor(std::max<uint32_t>(channelsPerSensor, 1)),
      m_nTemperatureBytes(temperatureBytes),
      m_nCalibrationBytes(calibrationBytes),
      m_nValidityMs(validityMs),
      m_calibrationReader(this, deviceNumber, kMemoryType, calibrationAddress, calibrationBytes, false,
                          READ_CALIBRATION),
      m_temperatureReader(this, deviceNumber, kMemoryType, temperatureAddress, temperatureBytes, false,
                          READ_TEMPERATURES)
{
    m_sensorValues.resize(static_cast<int32_t>(m_nChannels / m_nChannelsPerSensor));
}

bool CTemperature::readTemperatures(ISendSync* sender)
{
    if (!sender)
        return false;
    bool calibrated = false;
    {
        std::lock_guard<CGenericMutex> guard(*this);
        calibrated = m_bCalibrated;
    }
    // The reads wait for the bridge's answer; the lock is held only while a block is decoded.
    CSHIP::CBytes block;
    if (!calibrated) {
        if (!m_calibrationReader.readSync(*sender, block))
            return false;
        std::lock_guard<CGenericMutex> guard(*this);
        if (!decodeCalibration(block))
            return false;
    }
    if (!m_temperatureReader.readSync(*sender, block))
        return false;
    std::lock_guard<CGenericMutex> guard(*this);
    return decodeTemperatures(block);
}

bool CTemperature::requestRead()
{
    bool calibrated = false;
    {
        std::lock_guard<CGenericMutex> guard(*this);
        calibrated = m_bCalibrated;
    }
    CMemoryRead& reader = calibrated ? m_temperatureReader : m_calibrationReader;
    if (!ICmdGenModule::isOnlineState(reader.getState()))
        return false;
    // False when the read is still pending: it is under way all the same.
    reader.requestRead();
    return true;
}

void CTemperature::onMemoryRead(int32_t context, bool failed)
{
    if (failed)
        return;
    CSHIP::CBytes block;
    bool calibrated = false;
    {
        std::lock_guard<CGenericMutex> guard(*this);
        if (context == READ_CALIBRATION) {
            calibrated = m_calibrationReader.getReadData(block) && decodeCalibration(block);
        } else if (context == READ_TEMPERATURES) {
            if (m_temperatureReader.getReadData(block))
                decodeTemperatures(block);
        }
    }
    // The temperatures were what the caller asked for; the calibration only came first.
    if (calibrated)
        m_temperatureReader.requestRead();
}

bool CTemperature::getTemperature(unsigned& value, unsigned channel)
{
    std::lock_guard<CGenericMutex> guard(*this);
    value = 0;
    if (!isFreshLocked() || channel < 1 || channel > m_nChannels)
        return false;
    // A device with more channels than its sensors cover has no reading for the rest.
    const uint32_t sensor = (channel - 1) / m_nChannelsPerSensor;
    if (sensor >= static_cast<uint32_t>(m_sensorValues.size()))
        return false;
    value = m_sensorValues[static_cast<int32_t>(sensor)];
    return true;
}

bool CTemperature::isFresh()
{
    std::lock_guard<CGenericMutex> guard(*this);
    return isFreshLocked();
}

bool CTemperature::isFreshLocked() const
{
    return m_bCalibrated && m_bValid &&
           platform::ticksSince(m_nTimeStamp, platform::getTickCount()) <= m_nValidityMs;
}

bool CTemperature::decodeCalibration(const CSTLVector<unsigned char>& block)
{
    m_bCalibrated = false;
    if (static_cast<uint32_t>(block.size()) != m_nCalibrationBytes || m_nCalibrationBytes < CAL_MIN_BYTES)
        return false;
    const uint32_t zero = block[CAL_ZERO];
    const uint32_t sensorFullScale = block[CAL_SENSOR_FULL_SCALE];
    const uint32_t referenceFullScale = block[CAL_REFERENCE_FULL_SCALE];
    if (sensorFullScale <= zero || referenceFullScale <= zero)
        return false;
    m_nSensorZero = zero;
    m_nSensorFullScale = sensorFullScale;
    m_nReferenceZero = zero;
    m_nCompThreshold = block[CAL_THRESHOLD];
    m_nCompFactor = block[CAL_FACTOR];
    m_nReferenceFullScale = referenceFullScale;
    m_bCalibrated = true;
    return true;
}

bool CTemperature::decodeTemperatures(const CSTLVector<unsigned char>& block)
{
    if (!m_bCalibrated)
        return false;
    const auto sensors = static_cast<uint32_t>(m_sensorValues.size());
    // The reference byte follows the sensor bytes.
    if (static_cast<uint32_t>(block.size()) != m_nTemperatureBytes || sensors >= m_nTemperatureBytes) {
        m_bValid = false;
        return false;
    }
    m_nTimeStamp = platform::getTickCount();
    const uint32_t reference = block[static_cast<int32_t>(sensors)];
    uint32_t compensation = kFullCompensation;
    if (reference < m_nReferenceFullScale)
        compensation = reference > m_nCompThreshold ? reference - m_nCompThreshold : 0;
    for (uint32_t i = 0; i < sensors; ++i) {
        const uint32_t raw = block[static_cast<int32_t>(i)] + compensation * m_nCompFactor;
        m_sensorValues[static_cast<int32_t>(i)] = percentOfRange(raw, m_nSensorZero, m_nSensorFullScale);
    }
    m_nReferenceValue = percentOfRange(reference, m_nReferenceZero, m_nReferenceFullScale);
    m_bValid = true;
    return true;
}
