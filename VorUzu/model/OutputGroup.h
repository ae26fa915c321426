#pragma once
// An output group (channel group): a named set of channels of any devices and bridges with a
// group mute and a group solo, which it passes to its members. Group mute adds one to each
// member's group-mute count; group solo sets each member's group-solo flag and takes part in
// the tree-wide solo exclusivity as a channel does: switching it on writes the root's
// solo-active value, whose solo-changed trigger switches every other solo off.
//
// As the meter-data service's concentrator for the group's address it condenses the members'
// fast meter words into one summary. The service calls it from the poll thread, which does not
// hold the tree's lock, so the member list the service reads is a copy with its own small lock,
// taken only around the copy and never while calling out.
#include <cstdint>
#include <set>
#include <vector>

#include "VorUzu/model/Group.h"
#include "VorUzu/model/IMeterDataConcentrator.h"
#include "VorUzu/model/UcaBool.h"
#include "core/GenericMutex.h"

class COutputGroup : public CGroup, public IMeterDataConcentrator {
public:
    COutputGroup();
    ~COutputGroup() override;

    void propertyChanged(int index) override;
    void onRegistered(const tagPROP_ADDR_BF& address) override;
    // A soloed group switches its solo off first, so nothing stays soloed in its name.
    void onUnregistering(const tagPROP_ADDR_BF& address) override;
    // Another channel or group took the solo: this group lets go of its own.
    void onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t reserved) override;

    // Mute and solo are in files of version 4 and later only.
    void load(INode& node) override;
    void save(INode& node) override;

    void getMemberAddresses(uint32_t& version, CSTLVector<tagPROP_ADDR_BF>& members) override;
    int summarize(uint32_t version, IMeterDataService::CMDSummary& summary,
                  const std::vector<IMeterDataService::CMDValue*>& members) override;
    int summarizeFolded(uint32_t version, IMeterDataService::CMDSummary& summary,
                        const IMeterDataService::CMDPartial& members) override;

protected:
    void memberJoined(const tagPROP_ADDR_BF& address, IUcaContainer& member) override;
    void memberLeaving(const tagPROP_ADDR_BF& address, IUcaContainer& member) override;

private:
    bool isMemberVersion(uint32_t version);
    // Gives a member the group's mute and solo (+1) or takes them back (-1).
    void passMemberState(IUcaContainer& member, int delta);

    CUcaBool m_mute;
    CUcaBool m_solo;
    // Set while the group writes the root's solo-active value or clears its own solo, so that
    // its own write does not come back to it through the solo-changed trigger.
    bool m_bSoloReentry = false;

    // The member list as the meter-data service reads it, in ascending order, and its version,
    // raised by every change of the list. A set: members join and leave in any order (the
    // first one leaves again and again when the group leaves the tree), and a sorted vector
    // would move the rest of the list each time.
    CGenericMutex m_meterLock;
    uint32_t m_nVersion = 0;
    std::set<tagPROP_ADDR_BF> m_meterMembers;
};
