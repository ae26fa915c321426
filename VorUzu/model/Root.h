#pragma once
// The one root of the network tree and the registry of the whole tree. It gives every node its
// address (the lowest free number of its kind), knows every node's parent, lists, removes and
// validates, serves typed property access by full address, and dispatches every change to the
// listeners whose address filter matches. Its own properties carry the solo exclusivity across
// the tree (11 and 12) and the configuration-changed trigger (1).
//
// No lock of its own: every call from outside comes under the network service's lock, and
// dispatch runs synchronously on the writing thread. Nothing throws; refusals return false and
// leave the tree as it was.
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "VorUzu/model/IRoot.h"
#include "VorUzu/model/UcaBool.h"
#include "VorUzu/model/UcaTrigger.h"

class CRoot : public IRoot {
public:
    // The listeners of one filter, in order of subscription. An unsubscribed listener leaves a
    // null slot until the entry is compacted, so a running dispatch never sees the list shift.
    class CNotificationEntry {
    public:
        explicit CNotificationEntry(tagPROP_ADDR_BF filter) : m_filter(filter) {}
        virtual ~CNotificationEntry() = default;
        CNotificationEntry(const CNotificationEntry&) = default;
        CNotificationEntry& operator=(const CNotificationEntry&) = default;
        CNotificationEntry(CNotificationEntry&&) = default;
        CNotificationEntry& operator=(CNotificationEntry&&) = default;

        tagPROP_ADDR_BF m_filter;
        std::vector<IUcaChangeNotify*> m_listeners;
        // Where each listener sits in m_listeners: subscribing and unsubscribing stay cheap when
        // every channel of a full network listens under one filter.
        std::unordered_map<IUcaChangeNotify*, uint32_t> m_slots;
    };

    CRoot();
    ~CRoot() override;

    // Index 11 carries the solo exclusivity; everything else goes to the property table.
    bool setProperty(int index, const CPropertyBytes& value) override;
    bool setProperty(int index, const IString& value) override;
    bool setProperty(int index, const float& value) override;
    bool setProperty(int index, const int& value) override;
    bool setProperty(int index, const bool& value) override;
    using CUcaContainer::getProperty;

    void notifyChange(const tagPROP_ADDR_BF& address) override;
    void propertyChanged(int index) override;
    void onRegistered(const tagPROP_ADDR_BF& address) override;
    bool removeFromTree() override;
    IUcaContainer* getParent() override;

    // The root's listener face is the dispatcher.
    void onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t reserved) override;
    void onNodeAdded(const tagPROP_ADDR_BF& address) override;
    void onNodeRemoved(const tagPROP_ADDR_BF& address) override;

    bool registerDevice(CUcaContainer* bridge, CUcaContainer* device) override;
    bool registerChannel(CUcaContainer* device, IChannel* channel) override;
    bool subscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter) override;
    bool unsubscribeAll(IUcaChangeNotify* listener) override;
    bool unsubscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter) override;
    bool getGroups(IVector<tagPROP_ADDR_BF>& list) override;
    bool getPwrGroups(IVector<tagPROP_ADDR_BF>& list) override;
    bool getBridges(IVector<tagPROP_ADDR_BF>& list, const tagPROP_ADDR_BF& root) override;
    bool getDevices(IVector<tagPROP_ADDR_BF>& list, const tagPROP_ADDR_BF& bridge) override;
    bool getChannels(IVector<tagPROP_ADDR_BF>& list, const tagPROP_ADDR_BF& device) override;
    bool removeNode(const tagPROP_ADDR_BF& address) override;
    IUcaContainer* findNode(const tagPROP_ADDR_BF& address) override;
    IUcaContainer* getParent(const tagPROP_ADDR_BF& address) override;
    bool isAddrValid(const tagPROP_ADDR_BF& address) override;
    bool isBeingRemoved(const tagPROP_ADDR_BF& address) override;
    using CUcaContainer::isAddrValid;

    // The tree's content is stored by the network service through the node classes.
    void load(INode& node) override;
    void save(INode& node) override;

    // The one way into the maps. Refuses an address in use and a node that is already in the
    // tree (it would hold two addresses).
    bool registerNode(const tagPROP_ADDR_BF& address, CUcaContainer* node, CUcaContainer* parent);
    // Creates a bridge of the type for the subnet and registers it. Refuses a subnet that
    // another bridge has and one outside 0..702 (the subnets that device labels can letter).
    bool addBridge(tagPROP_ADDR_BF& address, int type, int subnet);
    // Create a group at the first free address of its kind; the tree owns it then.
    bool createOutputGroup(tagPROP_ADDR_BF& address);
    bool createPwrGroup(tagPROP_ADDR_BF& address);
    // Removes the node and deletes it.
    bool deleteNode(const tagPROP_ADDR_BF& address);
    bool deletePwrGroup(const tagPROP_ADDR_BF& address);
    // Deletes every output group, power group and bridge; the root and its properties stay.
    bool removeAllNodes();

    bool setPropertyByAddr(const tagPROP_ADDR_BF& address, const CPropertyBytes& value);
    bool setPropertyByAddr(const tagPROP_ADDR_BF& address, const IString& value);
    bool setPropertyByAddr(const tagPROP_ADDR_BF& address, const float& value);
    bool setPropertyByAddr(const tagPROP_ADDR_BF& address, const int& value);
    bool setPropertyByAddr(const tagPROP_ADDR_BF& address, const bool& value);
    bool getPropertyByAddr(const tagPROP_ADDR_BF& address, CPropertyBytes& value);
    bool getPropertyByAddr(const tagPROP_ADDR_BF& address, IString& value);
    bool getPropertyByAddr(const tagPROP_ADDR_BF& address, float& value);
    bool getPropertyByAddr(const tagPROP_ADDR_BF& address, int& value);
    bool getPropertyByAddr(const tagPROP_ADDR_BF& address, bool& value);

    // Free-number searches: the lowest free bridge number 1..63, group number 1..126.
    bool registerBridge(CUcaContainer* bridge);
    bool registerGroup(CUcaContainer* group);
    bool registerPwrGroup(CUcaContainer* group);

    void dispatchChange(const tagPROP_ADDR_BF& address, uint32_t reserved);
    void dispatchNodeAdded(const tagPROP_ADDR_BF& address);
    void dispatchNodeRemoved(const tagPROP_ADDR_BF& address);
    // Drops the null slots and the entries left without listeners; deferred while a dispatch
    // runs.
    void compactEntries();

    // Whether filter F hears address A: F is PA_ROOT, or the bridge numbers are equal and every
    // other field of F is 0 or equal to A's.
    static bool filterMatches(tagPROP_ADDR_BF filter, tagPROP_ADDR_BF address);

private:
    // Every node of the tree by node address, with its parent (null for the root). One table
    // per field of the address (bridge, device, channel), so that a lookup costs three indexed
    // loads whatever the size of the tree; tables are made when a node needs them and freed
    // when their last node leaves.
    class CAddressMap {
    public:
        struct SEntry {
            CUcaContainer* node = nullptr;
            CUcaContainer* parent = nullptr;
        };
        // The entry of a node address, or null.
        const SEntry* find(tagPROP_ADDR_BF address) const;
        // False when the address holds a node already.
        bool insert(tagPROP_ADDR_BF address, const SEntry& entry);
        void erase(tagPROP_ADDR_BF address);

    private:
        struct SChannels {
            std::array<SEntry, 128> slots;
            int used = 0;
        };
        struct SDevices {
            std::array<std::unique_ptr<SChannels>, 512> slots;
            int used = 0;
        };
        std::array<std::unique_ptr<SDevices>, 64> m_bridges;
    };
    enum EEvent { E_CHANGED, E_ADDED, E_REMOVED };

    bool registerFirstFree(CUcaContainer* node, tagPROP_ADDR_BF base, uint32_t shift,
                           uint32_t last, CUcaContainer* parent);
    // The node is in the tree at its own address.
    bool isRegistered(const CUcaContainer* node) const;
    bool registerGroupOfKind(CUcaContainer* group, uint32_t kind);
    bool createGroup(std::unique_ptr<CUcaContainer> group, uint32_t kind, tagPROP_ADDR_BF& address);
    void dispatch(EEvent event, const tagPROP_ADDR_BF& address, uint32_t reserved);
    // The nodes at base with one field numbered 1..last (at shift) that pass the kind test,
    // in ascending order.
    template <typename KindTest>
    std::vector<tagPROP_ADDR_BF> listKind(tagPROP_ADDR_BF base, uint32_t shift, uint32_t last,
                                          KindTest isKind) const;
    std::vector<tagPROP_ADDR_BF> listBridges() const;
    std::vector<tagPROP_ADDR_BF> listGroups(uint32_t kind) const;
    static bool toList(IVector<tagPROP_ADDR_BF>& list, const std::vector<tagPROP_ADDR_BF>& found);
    // The solo exclusivity: a write of index 11 fires 12 when the new or the old value is on.
    bool setSoloActive(bool active);
    template <typename T>
    bool setByAddr(const tagPROP_ADDR_BF& address, const T& value);
    template <typename T>
    bool getByAddr(const tagPROP_ADDR_BF& address, T& value);
    bool deleteNodes(const std::vector<tagPROP_ADDR_BF>& addresses);

    CAddressMap m_nodes;
    tagPROP_ADDR_BF m_beingRemoved = PA_NONE;
    CUcaBool m_soloActive;
    CUcaTrigger m_soloChanged;
    CUcaTrigger m_cfgChanged;
    std::vector<CNotificationEntry> m_entries;
    // Dispatches running; compaction waits until none runs. (The tree is entered by one thread
    // at a time, under the network service's lock, so a count does what a guard would.)
    int m_nDispatching = 0;
    // Nodes whose removal is running, innermost last: a listener that asks to remove one of
    // them again is refused instead of starting the removal over.
    std::vector<tagPROP_ADDR_BF> m_removing;
};
