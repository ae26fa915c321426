/*
 * Turns per-channel solo and mute flags into one mask byte and hands it to the frame builder. Both
 * setters go through setStates, which also keeps the flags. Both getters go through getStates,
 * which returns those kept flags and uses the reply only for its success value.
 */
#include "VorUzu/comm/DevSpecCmd.h"

CDevSpecCmd::CDevSpecCmd(const SDialect& dialect)
    : m_dialect(dialect)
{
}

bool CDevSpecCmd::setSolo(uint32_t target, const CFlags& solo)
{
    return setStates(target, solo, m_solo, m_dialect.soloCode, true);
}

bool CDevSpecCmd::setMute(uint32_t target, const CFlags& mute)
{
    return setStates(target, mute, m_mute, m_dialect.muteCode, false);
}

bool CDevSpecCmd::setStates(uint32_t target, const CFlags& states, CFlags& stored, uint8_t code, bool inverted)
{
    if (states.size() != m_dialect.channelCount)
        return false;
    stored = states;
    uint8_t mask = 0;
    // With four channels and only the first flag set, solo gives 0x0E and mute gives 0x01.
    for (int32_t i = 0; i < m_dialect.channelCount; ++i)
        if (states[i] != inverted)
            mask |= static_cast<uint8_t>(1u << i);
    setFrameCommand(target);
    return getFrame().buildCommand(code, m_dialect.digits, mask, 0, 0);
}

bool CDevSpecCmd::getSoloState(CFlags& solo) const
{
    return getStates(m_solo, solo);
}

bool CDevSpecCmd::getMuteState(CFlags& mute) const
{
    return getStates(m_mute, mute);
}

bool CDevSpecCmd::getStates(const CFlags& stored, CFlags& out) const
{
    // The output is filled even when the result below is false.
    out = stored;
    // States never stored read as all false.
    out.resize(m_dialect.channelCount, false);
    int32_t status = 0;
    int32_t result = 0;
    return getFrameStatus(status, result) && result == 0;
}
