#pragma once
// The root of the network tree and the registry of the whole tree: addresses, parents, lists,
// removal and the listeners. Nodes reach it through getRoot().
#include "VorUzu/model/INodePersistence.h"
#include "VorUzu/model/UcaContainer.h"
#include "core/IVector.h"

class IChannel;

// The interests of the nodes that act on the root's solo properties. Each hears that property
// of the root only (an address with bridge number 0 matches the root and the groups, and no
// group has these indices).
inline constexpr tagPROP_ADDR_BF SOLO_ACTIVE_FILTER = makePA(PA_ROOT, I_SOLO_ACTIVE);
inline constexpr tagPROP_ADDR_BF SOLO_CHANGED_FILTER = makePA(PA_ROOT, I_SOLO_CHANGED);

class IRoot : public CUcaContainer, public INodePersistence {
public:
    using CUcaContainer::getParent;
    using CUcaContainer::isAddrValid;

    // Registers a device under a bridge that is in the tree, at the bridge's lowest free device
    // number.
    virtual bool registerDevice(CUcaContainer* bridge, CUcaContainer* device) = 0;
    // Registers a channel under a device that is in the tree, at the channel's own number.
    virtual bool registerChannel(CUcaContainer* device, IChannel* channel) = 0;
    // The listener hears every change whose address matches the filter (PA_ROOT: all).
    virtual bool subscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter) = 0;
    // True when the listener was subscribed under any filter.
    virtual bool unsubscribeAll(IUcaChangeNotify* listener) = 0;
    // True when an entry with exactly that filter exists, even without the listener.
    virtual bool unsubscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter) = 0;
    // The listener takes its place among the filter's listeners (or keeps the one it has) and
    // hears there, in addition, the changes whose address also matches the interest; PA_NONE
    // only takes the place. A listener is called in the order of its place, whatever its
    // interests: a node that acts on a few changes subscribes under PA_ROOT with those as its
    // interests and is called in the same order as if it heard everything.
    virtual bool subscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter,
                           const tagPROP_ADDR_BF& interest) = 0;
    // Drops one interest; the listener keeps its place (unsubscribe with the filter alone
    // gives it up). False when the listener had not that interest under the filter.
    virtual bool unsubscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter,
                             const tagPROP_ADDR_BF& interest) = 0;
    // Lists in ascending address order.
    virtual bool getGroups(IVector<tagPROP_ADDR_BF>& list) = 0;
    virtual bool getPwrGroups(IVector<tagPROP_ADDR_BF>& list) = 0;
    virtual bool getBridges(IVector<tagPROP_ADDR_BF>& list, const tagPROP_ADDR_BF& root) = 0;
    virtual bool getDevices(IVector<tagPROP_ADDR_BF>& list, const tagPROP_ADDR_BF& bridge) = 0;
    virtual bool getChannels(IVector<tagPROP_ADDR_BF>& list, const tagPROP_ADDR_BF& device) = 0;
    // Takes the node at the address out of the tree (not the root); it is not deleted.
    virtual bool removeNode(const tagPROP_ADDR_BF& address) = 0;
    // The node that the address belongs to, or null.
    virtual IUcaContainer* findNode(const tagPROP_ADDR_BF& address) = 0;
    virtual IUcaContainer* getParent(const tagPROP_ADDR_BF& address) = 0;
    // The root, a node in the tree, or a property that the node has.
    virtual bool isAddrValid(const tagPROP_ADDR_BF& address) = 0;
    // The address is valid and belongs to the node whose removal is running.
    virtual bool isBeingRemoved(const tagPROP_ADDR_BF& address) = 0;
    // How many amplifiers (device nodes under a bridge) and channels the tree holds, kept as
    // nodes come and go: each group of a configuration being loaded asks.
    virtual uint32_t deviceCount() const = 0;
    virtual uint32_t channelCount() const = 0;
    // While held (holds nest), a write of the configuration-changed trigger (index 1) stores
    // its value and is announced once, when the last hold ends: an operation that takes many
    // members out of groups or puts many in is one change of the configuration to its
    // listeners, not one per member.
    virtual void holdCfgChanged() = 0;
    virtual void releaseCfgChanged() = 0;
};

// Holds the root's configuration-changed announcement for its lifetime (nothing without a
// root).
class CCfgChangedHold {
public:
    explicit CCfgChangedHold(IRoot* root) : m_pRoot(root)
    {
        if (m_pRoot)
            m_pRoot->holdCfgChanged();
    }
    ~CCfgChangedHold()
    {
        if (m_pRoot)
            m_pRoot->releaseCfgChanged();
    }
    CCfgChangedHold(const CCfgChangedHold&) = delete;
    CCfgChangedHold& operator=(const CCfgChangedHold&) = delete;

private:
    IRoot* m_pRoot;
};

// The one root of the process: set while a CRoot exists, null otherwise.
IRoot* getRoot();
