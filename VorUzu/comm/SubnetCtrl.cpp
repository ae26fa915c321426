/*
 * Guards four bridge values with one mutex so that threads can share the object. Readers go
 * through snapshot, which copies all four under the lock, while the setters and serialize lock for
 * themselves. Copying, assigning and comparing first take the other object's values by snapshot,
 * so none of them holds two of these locks at once.
 */
#include "VorUzu/comm/SubnetCtrl.h"

#include "VorUzu/comm/ArchiveTransfer.h"

#include <mutex>

CSubnetCtrl::CSubnetCtrl(const CSubnetCtrl& other)
    : IPersistent(other), m_values(other.snapshot())
{
}

CSubnetCtrl& CSubnetCtrl::operator=(const CSubnetCtrl& other)
{
    assign(other);
    return *this;
}

CSubnetCtrl::SValues CSubnetCtrl::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_values;
}

bool CSubnetCtrl::serialize(IArchive& archive)
{
    std::lock_guard lock(m_mutex);
    // The version goes first: when its transfer fails, the && leaves the four values untouched.
    return transferVersion(archive, VERSION)
        && transferAll(archive, m_values.allMute, m_values.mute, m_values.soloActive, m_values.counter);
}

void CSubnetCtrl::setSubnetAllMute(bool value)
{
    std::lock_guard lock(m_mutex);
    m_values.allMute = value;
}

void CSubnetCtrl::setSubnetMute(bool value)
{
    std::lock_guard lock(m_mutex);
    m_values.mute = value;
}

void CSubnetCtrl::setSoloActive(bool value)
{
    std::lock_guard lock(m_mutex);
    m_values.soloActive = value;
}

void CSubnetCtrl::setCounter(uint32_t value)
{
    std::lock_guard lock(m_mutex);
    m_values.counter = value;
}

bool CSubnetCtrl::getSubnetAllMute() const
{
    return snapshot().allMute;
}

bool CSubnetCtrl::getSubnetMute() const
{
    return snapshot().mute;
}

bool CSubnetCtrl::getSoloActive() const
{
    return snapshot().soloActive;
}

uint32_t CSubnetCtrl::getCounter() const
{
    return snapshot().counter;
}

bool CSubnetCtrl::isEqual(const CSubnetCtrl& other) const
{
    // Each object is read under its own lock, never both at once, so two threads comparing or
    // assigning a pair in opposite directions cannot deadlock.
    const SValues mine = snapshot();
    const SValues theirs = other.snapshot();
    // Counters of 5 and 9 with the same three switches still compare equal.
    return mine.allMute == theirs.allMute && mine.mute == theirs.mute && mine.soloActive == theirs.soloActive;
}

void CSubnetCtrl::assign(const CSubnetCtrl& other)
{
    // Self-assignment would change nothing, so it returns without locking.
    if (&other == this)
        return;
    const SValues theirs = other.snapshot();
    std::lock_guard lock(m_mutex);
    m_values = theirs;
}
