/*
 * Passes a group's mute and solo on to its member channels and supplies their meter summary. A
 * change of either property arrives in propertyChanged, which forwards it to the present members;
 * memberJoined and memberLeaving give or take back the same state for a single channel. Solo also
 * runs through the root, whose trigger comes back to onPropertyChanged, and m_bSoloReentry breaks
 * that circle. For metering, a second member list with a version number is kept under its own
 * lock.
 */
#include "VorUzu/model/OutputGroup.h"

#include <mutex>

#include "VorUzu/model/INode.h"
#include "VorUzu/model/IRoot.h"
#include "VorUzu/model/SubSysServices.h"
#include "core/KeyStrings.h"

namespace {

const CGroup::SKind& outputGroupKind()
{
    static const CGroup::SKind kind{CGroup::E_CHANNELS, KEY_GRP_NAME, KEY_GRP_PROP_ADDR,
                                    KEY_GRP_MEMBER_CHANNELS, KEY_GRP_N_MEMBER_CHANNELS};
    return kind;
}

// Files before this version hold no group mute and solo.
constexpr unsigned FIRST_VERSION_WITH_MUTE_AND_SOLO = 4;

IMeterDataService* meterDataService()
{
    // The result is null while there are no subsystem services, so callers test it before use.
    ISubSysServices* services = getSubSysServices();
    return services ? services->getMeterDataService() : nullptr;
}

} // namespace

COutputGroup::COutputGroup()
    : CGroup(outputGroupKind()),
      m_mute(I_MUTE_GRP_IND, false, false, this),
      m_solo(I_SOLO_GRP_IND, false, false, this)
{
}

COutputGroup::~COutputGroup() = default;

void COutputGroup::onRegistered(const tagPROP_ADDR_BF& address)
{
    addProperty(&m_mute);
    addProperty(&m_solo);
    enterTree();
    if (IRoot* root = getRoot())
        root->subscribe(this, PA_ROOT, SOLO_CHANGED_FILTER);
    if (IMeterDataService* service = meterDataService())
        service->addSource(this, address);
}

void COutputGroup::onUnregistering(const tagPROP_ADDR_BF&)
{
    // Leaving soloed would leave the root's solo-active value (and every bridge's copy of it)
    // on with nothing soloed, and the bridges would go on soloing their subnets.
    setProperty(I_SOLO_GRP_IND, false);
    // The meter source goes before leaveTree, so the service is not left with a source whose
    // members are being taken away.
    if (IMeterDataService* service = meterDataService())
        service->removeSource(this);
    // The mute is still set here, so members that leave get their -1 through memberLeaving; the
    // solo has already been switched off above.
    leaveTree();
}

void COutputGroup::propertyChanged(int index)
{
    // While the flag is set, a solo change skips this branch: neither root nor members are written
    // from here, and onPropertyChanged clears the members itself.
    if (index == I_SOLO_GRP_IND && !m_bSoloReentry) {
        // The root hears the new solo first: every other solo is off before the members
        // take this one.
        const bool solo = m_solo.getValue();
        if (IRoot* root = getRoot()) {
            // The root's solo-changed trigger can reach this group during the write; without the
            // flag the group would end the solo it is just starting.
            m_bSoloReentry = true;
            root->setProperty(I_SOLO_ACTIVE, solo);
            m_bSoloReentry = false;
        }
        setOnMembers(I_SOLO_GRP, solo);
    } else if (index == I_MUTE_GRP_IND) {
        // The members count muted groups, so this is a step: a channel in two muted groups holds 2
        // and stays muted when one of them is unmuted.
        setOnMembers(I_MUTE_GRP_SUM, m_mute.getValue() ? 1 : -1);
    }
    CGroup::propertyChanged(index);
}

void COutputGroup::onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t)
{
    // The root's solo-changed trigger is the one change that ends a group solo.
    if (address != makePA(PA_ROOT, I_SOLO_CHANGED) || m_bSoloReentry || !m_solo.getValue())
        return;
    // With the flag set, clearing the solo does not write false to the root's solo-active value,
    // which now belongs to whoever took the solo.
    m_bSoloReentry = true;
    setProperty(I_SOLO_GRP_IND, false);
    m_bSoloReentry = false;
    // propertyChanged skipped its solo branch because of the flag, so the members have to be told
    // here.
    setOnMembers(I_SOLO_GRP, false);
}

void COutputGroup::passMemberState(IUcaContainer& member, int delta)
{
    // An unmuted group passes nothing. A member that joins and leaves while the mute is on gets +1
    // and then -1, so its count ends where it began.
    if (m_mute.getValue())
        member.setProperty(I_MUTE_GRP_SUM, delta);
    if (m_solo.getValue())
        member.setProperty(I_SOLO_GRP, delta);
}

void COutputGroup::memberJoined(const tagPROP_ADDR_BF& address, IUcaContainer& member)
{
    // The member is called before the lock is taken, because its notifications may run far through
    // the tree and the poll thread must not wait for them.
    passMemberState(member, 1);
    std::lock_guard<CGenericMutex> lock(m_meterLock);
    m_meterMembers.insert(address);
    // List and version change under one lock, so a reader never gets a new list with an old
    // number.
    ++m_nVersion;
}

void COutputGroup::memberLeaving(const tagPROP_ADDR_BF& address, IUcaContainer& member)
{
    passMemberState(member, -1);
    std::lock_guard<CGenericMutex> lock(m_meterLock);
    m_meterMembers.erase(address);
    ++m_nVersion;
}

void COutputGroup::load(INode& node)
{
    // An older file leaves the group's mute and solo as they are.
    if (node.getVersion() >= FIRST_VERSION_WITH_MUTE_AND_SOLO) {
        bool mute = false;
        bool solo = false;
        node.getBool(KEY_GRP_MUTE, mute, false);
        setProperty(I_MUTE_GRP_IND, mute);
        node.getBool(KEY_GRP_SOLO, solo, false);
        setProperty(I_SOLO_GRP_IND, solo);
    }
    // Mute and solo are set before the base class loads, so members that join from here on receive
    // them through memberJoined.
    CGroup::load(node);
}

void COutputGroup::save(INode& node)
{
    node.setBool(KEY_GRP_MUTE, m_mute.getValue());
    node.setBool(KEY_GRP_SOLO, m_solo.getValue());
    CGroup::save(node);
}

void COutputGroup::getMemberAddresses(uint32_t& version, CSTLVector<tagPROP_ADDR_BF>& members)
{
    std::lock_guard<CGenericMutex> lock(m_meterLock);
    // The version is taken together with the copy and must be handed back to summarize, which uses
    // it to tell whether the values still fit the list.
    version = m_nVersion;
    members.resize(0);
    for (const tagPROP_ADDR_BF& address : m_meterMembers)
        members.push_back(address);
}

bool COutputGroup::isMemberVersion(uint32_t version)
{
    std::lock_guard<CGenericMutex> lock(m_meterLock);
    return version == m_nVersion;
}

int COutputGroup::summarize(uint32_t version, IMeterDataService::CMDSummary& summary,
                            const std::vector<IMeterDataService::CMDValue*>& members)
{
    // If the list was copied at version 7 and a channel has joined since, the version is 8: the
    // summary stays untouched and the caller has to fetch the list again.
    if (!isMemberVersion(version))
        return SUMMARY_STALE_LIST;
    IMeterDataService::CMDPartial folded;
    folded.add(members);
    return writeSummary(folded, summary);
}

int COutputGroup::summarizeFolded(uint32_t version, IMeterDataService::CMDSummary& summary,
                                  const IMeterDataService::CMDPartial& members)
{
    if (!isMemberVersion(version))
        return SUMMARY_STALE_LIST;
    // The members arrive already folded, so only the version test and the final step shared with
    // summarize remain.
    return writeSummary(members, summary);
}
