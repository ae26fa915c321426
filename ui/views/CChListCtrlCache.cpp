/*
 * Supplies the list's rows and group memberships from the model, reading a row's cells only when
 * they are needed. setRows stores bare addresses, rowAt fills a row when it is created, and
 * refreshRow reads it again. setGroups takes a copy of each group's members, which isMember
 * answers from and setMember corrects without writing to the model. None of these methods takes
 * the cache's lock, so the caller must hold it around them and for as long as it uses a returned
 * row.
 */
#include "ui/views/CChListCtrlCache.h"

#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "core/STLString.h"
#include "document/IDeviceAccess.h"
#include "document/IGroupAccess.h"
#include "document/IPropertyAccess.h"

namespace {

using PA = tagPROP_ADDR_BF;

PA deviceOfChannel(const PA& channel) { return withChannel(channel, 0); }
PA bridgeOf(const PA& address) { return PA(address.raw & tagPROP_ADDR_BF::BRIDGE_MASK); }
// Channel numbers start at 1: 1 gives 'A' (65), 2 gives 'B'.
char letter(uint32_t channel) { return static_cast<char>(64 + channel); }

bool isBridged(IPropertyAccess& properties, const PA& channel)
{
    bool bridged = false;
    // A failed read counts as not bridged, so the channel keeps a row of its own.
    return properties.getProperty(makePA(channel, I_BRIDGE), bridged) && bridged;
}

} // namespace

CChListCtrlCache::CChListCtrlCache(IDeviceAccess* devices, IPropertyAccess* properties, IGroupAccess* groups)
    : m_pDevices(devices), m_pProperties(properties), m_pGroups(groups)
{
}

std::vector<PA> CChListCtrlCache::listChannels(IDeviceAccess& devices, IPropertyAccess& properties)
{
    std::vector<PA> channels;
    CSTLVector<PA> bridges;
    devices.getBridges(bridges, PA_ROOT);
    for (const PA& bridge : bridges) {
        CSTLVector<PA> ofBridge;
        devices.getDevices(ofBridge, bridge);
        for (const PA& device : ofBridge) {
            CSTLVector<PA> ofDevice;
            devices.getChannels(ofDevice, device);
            // Only an even channel can be dropped, and only when its own bridge property is set:
            // with 3 and 4 bridged, channels 1 to 4 give rows 1, 2 and 3.
            for (const PA& channel : ofDevice)
                if (channel.channel() % 2 != 0 || !isBridged(properties, channel))
                    channels.push_back(channel);
        }
    }
    return channels;
}

void CChListCtrlCache::setRows(const std::vector<PA>& channels)
{
    clearRows();
    for (const PA& channel : channels)
        push_back(channel);
}

CListCtrlRow* CChListCtrlCache::rowAt(int32_t index)
{
    if (index < 0 || index >= size())
        return nullptr;
    const PA channel = (*this)[index];
    bool created = false;
    CListCtrlRow* row = getRow(channel, true, &created);
    if (created)
        fillRow(*row, channel);
    return row;
}

bool CChListCtrlCache::refreshRow(const PA& channel)
{
    CListCtrlRow* row = findRow(channel) >= 0 ? getRow(channel, false, nullptr) : nullptr;
    return row != nullptr && fillRow(*row, channel);
}

bool CChListCtrlCache::fillRow(CListCtrlRow& row, const PA& channel)
{
    CSTLString name;
    m_pProperties->getProperty(makePA(channel, I_CANVAS_LABEL), name);
    const bool bridged = isBridged(*m_pProperties, channel);
    CSTLString letters;
    // Channel 3 of a bridged pair shows as C+D, an unbridged one as C.
    if (bridged)
        letters.format("%c+%c", letter(channel.channel()), letter(channel.channel() + 1));
    else
        letters.format("%c", letter(channel.channel()));
    CCfgDevInfo device;
    m_pDevices->getDevInfo(device, deviceOfChannel(channel));
    CCfgBridgeInfo bridge;
    m_pDevices->getBridgeInfo(bridge, bridgeOf(channel));
    CSTLString position;
    position.format("%d : %d", bridge.m_nSubnet, device.m_nDeviceNumber);

    bool changed = row.setCell(0, name.c_str(), bridged ? IMG_BRIDGED : IMG_CHANNEL);
    // setCell stands left of || so that it runs even when an earlier cell changed; the other way
    // round the remaining cells would keep old text.
    changed = row.setCell(1, letters.c_str(), -1) || changed;
    changed = row.setCell(2, device.m_strModel.c_str(), -1) || changed;
    changed = row.setCell(3, device.m_strSerialNo.c_str(), -1) || changed;
    changed = row.setCell(4, position.c_str(), -1) || changed;
    return changed;
}

void CChListCtrlCache::setGroups(const std::vector<PA>& groups)
{
    m_groups = groups;
    m_members.clear();
    for (const PA& group : groups) {
        CSTLVector<PA> members;
        m_pGroups->getGroupMembers(members, group);
        // Indexing creates the set, so a group without members has an empty one.
        std::set<uint32_t>& set = m_members[group.raw];
        for (const PA& member : members)
            set.insert(member.raw);
    }
}

bool CChListCtrlCache::isMember(const PA& group, const PA& channel) const
{
    const auto found = m_members.find(group.raw);
    return found != m_members.end() && found->second.count(channel.raw) != 0;
}

void CChListCtrlCache::setMember(const PA& group, const PA& channel, bool member)
{
    if (member)
        m_members[group.raw].insert(channel.raw);
    else
        m_members[group.raw].erase(channel.raw);
}
