#pragma once
// The one root of the network tree and the registry of the whole tree. It gives every node its
// address (the lowest free number of its kind), knows every node's parent, lists, removes and
// validates, serves typed property access by full address, and dispatches every change to the
// listeners whose address filter and interests match, at a cost that grows with those listeners
// and not with all of them. Its own properties carry the solo exclusivity across the tree (11
// and 12) and the configuration-changed trigger (1).
//
// No lock of its own: every call from outside comes under the network service's lock, and
// dispatch runs synchronously on the writing thread. Nothing throws; refusals return false and
// leave the tree as it was.
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "VorUzu/model/AddressTable.h"
#include "VorUzu/model/IRoot.h"
#include "VorUzu/model/UcaBool.h"
#include "VorUzu/model/UcaTrigger.h"

class CRoot : public IRoot {
public:
    // The listeners of one filter, in order of subscription: the order in which they are
    // called. Each listener has interests under the filter: it hears a change whose address
    // matches the filter and one of its interests. A plain subscription's interest is the filter
    // itself; a node that acts on a few changes keeps its place in the order of the whole tree
    // (the root's address) and names only those, so that a change costs the listeners that act
    // on it and not every node of the network.
    //
    // An unsubscribed listener leaves a null slot until the entry is compacted, so a running
    // dispatch never sees the list shift. A dispatch that stepped over more null slots than it
    // called listeners has the slot lists it walked cleared of them once no dispatch runs, so
    // that a change costs the listeners that are there, not all that ever were (the strips of a
    // closed view of the whole network, say, next to the nodes that keep the list long).
    class CNotificationEntry {
    public:
        // The slots of the listeners with one interest, ascending; the first is held inline, as
        // most interests (a node's own address) have one listener.
        class CSlotList {
        public:
            static constexpr uint32_t NONE = UINT32_MAX;
            bool empty() const { return m_first == NONE; }
            bool contains(uint32_t slot) const;
            size_t size() const { return (m_first == NONE ? 0 : 1) + m_rest.size(); }
            // The first slot not below `from`, or NONE. The hint is where the last answer stood;
            // a walk through the list in order finds each next slot without a search.
            uint32_t firstFrom(uint32_t from, size_t& hint) const;
            void insert(uint32_t slot);
            void erase(uint32_t slot);
            // Gives every slot its new number (NONE drops it); the numbering keeps the order.
            void renumber(const std::vector<uint32_t>& newSlot);
            // Drops the slots the test refuses.
            template <typename Keep>
            void keepOnly(Keep keep);

        private:
            uint32_t m_first = NONE;
            std::vector<uint32_t> m_rest;
        };

        explicit CNotificationEntry(tagPROP_ADDR_BF filter) : m_filter(filter) {}
        virtual ~CNotificationEntry() = default;
        CNotificationEntry(const CNotificationEntry&) = default;
        CNotificationEntry& operator=(const CNotificationEntry&) = default;
        CNotificationEntry(CNotificationEntry&&) = default;
        CNotificationEntry& operator=(CNotificationEntry&&) = default;

        // Gives the listener a place at the end unless it has one, and adds the interest
        // (PA_NONE adds none).
        void add(IUcaChangeNotify* listener, tagPROP_ADDR_BF interest);
        // Leaves a null slot; false when the listener was not there.
        bool remove(IUcaChangeNotify* listener);
        // Drops one interest, the listener keeps its place; false when it had not that one.
        // Slot lists left empty stay while a dispatch may hold them.
        bool removeInterest(IUcaChangeNotify* listener, tagPROP_ADDR_BF interest, bool dispatching);
        size_t liveCount() const { return m_places.size(); }
        // Drops the null slots once they are half of the list, so that a long list emptied one
        // listener at a time costs linear time in all.
        void squeeze();
        // The slots of the listeners with that interest (null slots among them), or null when
        // nobody has it.
        const CSlotList* slotsOf(uint32_t interest) const;
        // False when no listener has the interest; true when one may have it. Most addresses
        // that a dispatch asks for are of a shape that no interest has, or name a property that
        // no interest of their shape names (a channel's solo, where the channels' interests
        // name their bridging), and this answers without a look-up.
        bool mayHave(uint32_t interest) const
        {
            const uint64_t index = indexBitOf(interest);
            return ((m_shapes >> shapeOf(interest)) & 1u) && (index == 0 || (m_indices & index) != 0);
        }
        // Drops the null slots from the slot list of the interest (and the list, if that
        // empties it). Only while no dispatch runs.
        void dropNullSlots(uint32_t interest);
        // Counts the slot lists made: a dispatch holding some looks them up again when it moved.
        uint32_t slotListsMade() const { return m_nSlotListsMade; }
        // Every slot's listener has the filter as its one interest, and so hears whatever the
        // filter hears: a dispatch calls them in slot order without looking an interest up. A
        // view's strip under its channel's address is such an entry, one of tens of thousands.
        bool hearsAsTheFilter() const { return m_bHearsAsTheFilter; }

        tagPROP_ADDR_BF m_filter;
        std::vector<IUcaChangeNotify*> m_listeners;

        // Which of the address's fields are set, as a number 0..15: an address of a shape that
        // no interest (or filter) has can have none.
        static uint32_t shapeOf(uint32_t address)
        {
            return uint32_t((address & tagPROP_ADDR_BF::BRIDGE_MASK) != 0) |
                   uint32_t((address & tagPROP_ADDR_BF::DEVICE_MASK) != 0) << 1 |
                   uint32_t((address & tagPROP_ADDR_BF::CHANNEL_MASK) != 0) << 2 |
                   uint32_t((address & tagPROP_ADDR_BF::INDEX_MASK) != 0) << 3;
        }
        // A bit for the property the address names (its index modulo 64), none for a node's
        // address: the properties that interests or filters name are a handful of small
        // numbers, so that another property's address is told apart without a look-up.
        static uint64_t indexBitOf(uint32_t address)
        {
            const uint32_t index = address & tagPROP_ADDR_BF::INDEX_MASK;
            return index == 0 ? 0 : uint64_t{1} << (index & 63u);
        }

    private:
        // Notes whether the entry hears as its filter, after its slot lists changed.
        void noteHearing();
        void noteShape(uint32_t interest)
        {
            m_shapes |= static_cast<uint16_t>(1u << shapeOf(interest));
            m_indices |= indexBitOf(interest);
        }

        // Each listener's slot in m_listeners.
        std::unordered_map<IUcaChangeNotify*, uint32_t> m_places;
        // The slot lists by interest. A listener that unsubscribes leaves its slot in them
        // (m_listeners holds null there) until squeeze renumbers them. Lists move when one is
        // made (counted) or erased (never while a dispatch runs).
        CAddressTable<CSlotList> m_slotsByInterest;
        uint32_t m_nSlotListsMade = 0;
        // Which shapes of interests there are (bit per shape), and which properties they name
        // (indexBitOf).
        uint16_t m_shapes = 0;
        uint64_t m_indices = 0;
        bool m_bHearsAsTheFilter = false;
    };

    // While it lives, a node that would take the first free number of its kind takes the
    // wanted address instead when it is of that kind and free: a configuration put back after
    // a failed load gets the very addresses it had, which the selection, the views and the
    // stored group roles name. PA_NONE wants nothing.
    class CWantedAddress {
    public:
        CWantedAddress(CRoot& root, const tagPROP_ADDR_BF& address) : m_root(root) { m_root.m_wanted = address; }
        ~CWantedAddress() { m_root.m_wanted = PA_NONE; }
        CWantedAddress(const CWantedAddress&) = delete;
        CWantedAddress& operator=(const CWantedAddress&) = delete;

    private:
        CRoot& m_root;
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
    bool subscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter,
                   const tagPROP_ADDR_BF& interest) override;
    bool unsubscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter,
                     const tagPROP_ADDR_BF& interest) override;
    bool getGroups(IVector<tagPROP_ADDR_BF>& list) override;
    bool getPwrGroups(IVector<tagPROP_ADDR_BF>& list) override;
    bool getBridges(IVector<tagPROP_ADDR_BF>& list, const tagPROP_ADDR_BF& root) override;
    bool getDevices(IVector<tagPROP_ADDR_BF>& list, const tagPROP_ADDR_BF& bridge) override;
    bool getChannels(IVector<tagPROP_ADDR_BF>& list, const tagPROP_ADDR_BF& device) override;
    // The device nodes of the bridge in the order of their addresses; the vector is cleared
    // first. For a walk of every device (saving the configuration), which would otherwise look
    // up each address of getDevices again.
    void getDeviceNodes(std::vector<IDevice*>& devices, const tagPROP_ADDR_BF& bridge) const;
    bool removeNode(const tagPROP_ADDR_BF& address) override;
    IUcaContainer* findNode(const tagPROP_ADDR_BF& address) override;
    IUcaContainer* getParent(const tagPROP_ADDR_BF& address) override;
    bool isAddrValid(const tagPROP_ADDR_BF& address) override;
    bool isBeingRemoved(const tagPROP_ADDR_BF& address) override;
    using CUcaContainer::isAddrValid;
    uint32_t deviceCount() const override { return m_nDevices; }
    uint32_t channelCount() const override { return m_nChannels; }
    void holdCfgChanged() override;
    void releaseCfgChanged() override;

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
    // runs (the last one to end does it).
    void compactEntries();

    // Whether filter F hears address A: F is PA_ROOT, or the bridge numbers are equal and every
    // other field of F is 0 or equal to A's.
    static bool filterMatches(tagPROP_ADDR_BF filter, tagPROP_ADDR_BF address);

private:
    // Every node of the tree by node address, with its parent (null for the root). One table
    // per field of the address (bridge, device, channel), so that a lookup costs three indexed
    // loads whatever the size of the tree; tables are made when a node needs them and freed
    // when their last node leaves. A device's channel table reaches only as far as its highest
    // channel: most devices have a handful of the 127 possible, and there are thousands of them.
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
            std::vector<SEntry> slots;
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
    // Counts the node at the address in or out (change 1 or -1) by its kind.
    void countNode(tagPROP_ADDR_BF address, int change);
    // The node is in the tree at its own address.
    bool isRegistered(const CUcaContainer* node) const;
    bool registerGroupOfKind(CUcaContainer* group, uint32_t kind);
    bool createGroup(std::unique_ptr<CUcaContainer> group, uint32_t kind, tagPROP_ADDR_BF& address);
    void dispatch(EEvent event, const tagPROP_ADDR_BF& address, uint32_t reserved);
    // Calls every listener that hears the address: the dispatch without its tidying.
    void callEveryListener(EEvent event, tagPROP_ADDR_BF address, uint32_t reserved);
    using SFilters = std::array<uint32_t, 9>;
    // Every filter that hears the address (at most nine: the root's address, and the address
    // with any of the fields below the bridge number cleared); the count.
    static size_t filtersHearing(tagPROP_ADDR_BF address, SFilters& filters);
    // Calls the listeners of the entry whose interests hear the address, in slot order.
    void callListeners(size_t entry, EEvent event, tagPROP_ADDR_BF address, uint32_t reserved,
                       const SFilters& filters, size_t nFilters);
    CNotificationEntry* entryOf(tagPROP_ADDR_BF filter);
    // Marks a listener's removal from the entry for the next compaction.
    void listenerRemoved(uint32_t position);
    // The listener left the filter's entry.
    void forgetFilter(IUcaChangeNotify* listener, tagPROP_ADDR_BF filter);
    // Clears the slot lists that dispatches found mostly null, then compacts the entries.
    // Only while no dispatch runs.
    void tidyAfterDispatch();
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
    // Set by CWantedAddress; taken by the first registration it fits.
    tagPROP_ADDR_BF m_wanted = PA_NONE;
    tagPROP_ADDR_BF m_beingRemoved = PA_NONE;
    CUcaBool m_soloActive;
    CUcaTrigger m_soloChanged;
    CUcaTrigger m_cfgChanged;
    // In order of first subscription. Entries compacted away stay in the vector, without
    // listeners and out of m_entryAt, until they are half of it.
    std::vector<CNotificationEntry> m_entries;
    // The position of the live entry of each filter. Looked up for each filter that may hear a
    // change: with a strip under each channel's address, a standard unordered map's misses were
    // a third of a change's dispatch.
    CAddressTable<uint32_t> m_entryAt;
    uint32_t* entryPositionOf(uint32_t filter) { return filter == PA_NONE.raw ? nullptr : m_entryAt.find(filter); }
    // The live entries by the shape of their filter, and the properties their filters name
    // (indexBitOf; made again when the entries move): most of the filters that could hear an
    // address are of a shape that no listener subscribes under, or name another property, and
    // are not looked up.
    std::array<uint32_t, 16> m_nEntriesOfShape{};
    uint64_t m_entryIndices = 0;
    size_t m_nDeadEntries = 0;
    // The filters other than the root's address that each listener has a place under, so that
    // unsubscribeAll visits the listener's own entries and not every entry (a view of the
    // whole network has a strip under each amplifier's address). The nodes listen under the
    // root's address only and take no room here.
    std::unordered_map<IUcaChangeNotify*, std::vector<uint32_t>> m_otherFilters;
    // Entries that lost a listener since the last compaction.
    std::vector<uint32_t> m_touched;
    // Slot lists that a dispatch found mostly null, by the entry's filter and the interest.
    struct SSparseList {
        uint32_t filter;
        uint32_t interest;
    };
    std::vector<SSparseList> m_sparse;
    // Dispatches running; compaction waits until none runs. (The tree is entered by one thread
    // at a time, under the network service's lock, so a count does what a guard would.)
    int m_nDispatching = 0;
    // Device and channel nodes in the tree.
    uint32_t m_nDevices = 0;
    uint32_t m_nChannels = 0;
    // Holds of the configuration-changed announcement, and whether one is owed when they end.
    int m_nCfgChangedHolds = 0;
    bool m_bCfgChangedOwed = false;
    // Nodes whose removal is running, innermost last: a listener that asks to remove one of
    // them again is refused instead of starting the removal over.
    std::vector<tagPROP_ADDR_BF> m_removing;
};
