#include "VorUzu/model/UCChannel.h"

#include "VorUzu/model/INode.h"
#include "VorUzu/model/IRoot.h"
#include "core/KeyStrings.h"

CUCDevice::CChannel::CChannel(int channel)
    : m_nChannel(channel),
      m_muteBlock(this),
      m_soloBlock(this),
      m_name(I_CANVAS_LABEL, this, "", false),
      m_bridged(I_BRIDGE, false, false, this),
      m_bridgedPhys(I_BRIDGE_PHYS, false, false, this)
{
}

CUCDevice::CChannel::~CChannel() = default;

bool CUCDevice::CChannel::ownSolo()
{
    // From the block itself: every channel hears the solo-changed trigger and asks this.
    return m_soloBlock.ownSolo();
}

void CUCDevice::CChannel::setSoloQuietly(bool solo)
{
    m_bSoloReentry = true;
    setProperty(I_SOLO_IND, solo);
    m_bSoloReentry = false;
}

void CUCDevice::CChannel::propertyChanged(int index)
{
    // The root hears the new solo first: the other channels switch theirs off before this
    // channel's own change is dispatched.
    if (index == I_SOLO_IND && !m_bSoloReentry) {
        if (IRoot* root = getRoot()) {
            const bool solo = ownSolo();
            m_bSoloReentry = true;
            root->setProperty(I_SOLO_ACTIVE, solo);
            m_bSoloReentry = false;
        }
    }
    CUcaContainer::propertyChanged(index);
}

void CUCDevice::CChannel::onRegistered(const tagPROP_ADDR_BF&)
{
    addPropertyBlock(&m_muteBlock);
    addPropertyBlock(&m_soloBlock);
    addProperty(&m_name);
    addProperty(&m_bridged);
    addProperty(&m_bridgedPhys);
    // The root's solo-changed trigger is the one change a channel acts on.
    if (IRoot* root = getRoot())
        root->subscribe(this, PA_ROOT, SOLO_CHANGED_FILTER);
}

void CUCDevice::CChannel::onUnregistering(const tagPROP_ADDR_BF&)
{
    if (IRoot* root = getRoot())
        root->unsubscribe(this, PA_ROOT);
    // A channel that leaves soloed gives the solo up at the root as well.
    setProperty(I_SOLO_IND, false);
}

void CUCDevice::CChannel::onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t)
{
    if (address.propIndex() == I_SOLO_CHANGED && !m_bSoloReentry && ownSolo())
        setSoloQuietly(false);
}

void CUCDevice::CChannel::save(INode& node)
{
    // The fields themselves: a full network saves tens of thousands of channels, and a look-up
    // by property index and a copy of the name per value were most of its walk.
    node.setBool(KEY_CH_MUTE_IND, m_muteBlock.ownMute());
    node.setBool(KEY_CH_SOLO_IND, m_soloBlock.ownSolo());
    node.setString(KEY_CH_NAME, m_name.getValue());
    node.setBool(KEY_CH_BRIDGED, m_bridged.getValue());
    node.setUInt32(KEY_CH_PROP_ADDR, getNodeAddr().raw);
}

void CUCDevice::CChannel::load(INode& node)
{
    bool mute = false;
    bool solo = false;
    bool bridged = false;
    CSTLString name;
    node.getBool(KEY_CH_MUTE_IND, mute, false);
    setProperty(I_MUTE_IND, mute);
    node.getBool(KEY_CH_SOLO_IND, solo, false);
    setProperty(I_SOLO_IND, solo);
    node.getString(KEY_CH_NAME, name, CSTLString());
    setProperty(I_CANVAS_LABEL, name);
    node.getBool(KEY_CH_BRIDGED, bridged, false);
    setProperty(I_BRIDGE, bridged);
}
