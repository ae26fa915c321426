#pragma once
// The channel list's rows: per configured channel (the first of a bridged pair standing for
// both) its five configuration cells, filled from the model when the row is first needed or
// refreshed, and the channel's membership of each user channel group the list shows.
//
// The cache has its own lock: the list's painting and its refills take it on the user-interface
// thread; a refill that finds it taken does not wait.
#include <map>
#include <set>
#include <vector>

#include "VorUzu/model/PropAddr.h"
#include "core/GenericMutex.h"
#include "ui/views/CListCtrlCache.h"

class IDeviceAccess;
class IGroupAccess;
class IPropertyAccess;

class CChListCtrlCache : public CListCtrlCache {
public:
    static constexpr int COLUMNS = 5;
    static constexpr int IMG_CHANNEL = 7;
    static constexpr int IMG_BRIDGED = 8;
    static constexpr int IMG_MEMBER = 26;
    static constexpr int IMG_NOT_MEMBER = 27;

    CChListCtrlCache(IDeviceAccess* devices, IPropertyAccess* properties, IGroupAccess* groups);

    void lock() { m_lock.lock(); }
    void unlock() { m_lock.unlock(); }
    bool tryLock() { return m_lock.try_lock(); }

    // Every channel of every subnet in network order, the second channel of each bridged pair
    // left out.
    static std::vector<PA> listChannels(IDeviceAccess& devices, IPropertyAccess& properties);

    // The rows in the given order, none of them filled yet.
    void setRows(const std::vector<PA>& channels);
    // The row shown at the index, filled on first need; null past the end.
    CListCtrlRow* rowAt(int32_t index);
    // Fills the channel's row again when it has one; true when a cell changed.
    bool refreshRow(const PA& channel);

    // The user groups shown as columns, with their members read from the model.
    void setGroups(const std::vector<PA>& groups);
    const std::vector<PA>& groups() const { return m_groups; }
    bool isMember(const PA& group, const PA& channel) const;
    void setMember(const PA& group, const PA& channel, bool member);

private:
    bool fillRow(CListCtrlRow& row, const PA& channel);

    IDeviceAccess* m_pDevices;
    IPropertyAccess* m_pProperties;
    IGroupAccess* m_pGroups;
    std::vector<PA> m_groups;
    std::map<uint32_t, std::set<uint32_t>> m_members;
    CGenericMutex m_lock;
};
