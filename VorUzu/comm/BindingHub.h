#pragma once
// The binding hub of one bridge: which configured device stands for which physical device
// (identity) of the bridge's topology, and what follows from it.
//
//   - A configured device is bound to at most one identity, an identity to at most one device.
//   - A bound device is online while its identity is listed in the bridge's current topology,
//     offline otherwise; bindings survive topology changes.
//   - Only bound devices present in the topology get meter data laid out for their channels and
//     are asked for commands.
//   - A device removed from the tree loses its binding (the hub listens at the root under the
//     bridge's address).
// The null identity is no identity: topology positions without a device, or whose identity
// record failed its check, are never present, and nothing binds to the null identity, so such
// positions never collapse into one device.
//
// Threads: registry changes (topology, binding, removal) come from the network service's
// locked operations, one at a time. The meter path (process, getAddressList) and the periodic
// command step (getMsgIssuers) read the registries from other threads, so the registries sit
// under a lock of the hub's own. It is a leaf lock: while it is held the hub calls nothing but
// the devices' channel-address lists, decoders and the lending and return of their decoding
// state, which only read the device (under at most a switch controller's lock) and fill their
// cluster and state. Devices hear of their binding after the lock is released, so a device that
// writes into the tree on bind or setOnline never holds it. The issuers that getMsgIssuers returns stay
// valid only while the network service keeps device removal away from the command step.
#include "VorUzu/comm/IMDSProcessor.h"
#include "VorUzu/comm/MDProcSet.h"
#include "VorUzu/comm/TopologyData.h"
#include "VorUzu/model/IUcaChangeNotify.h"
#include "VorUzu/model/PropAddr.h"
#include "VorUzu/model/UniqueID.h"
#include "core/GenericMutex.h"
#include "core/Prefetch.h"
#include "core/STLVector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CIssuerWork;
class CMsgIssuerVec;
class IDevice;
class IMsgIssuer;
class IRoot;

class CBindingHub : public IUcaChangeNotify, public IMDSProcessor {
public:
    // The binding side of a device node. The order of the virtual operations is fixed.
    class IBind {
    public:
        // The device now stands for this identity; false when it refuses.
        virtual bool bind(const CUniqueID& identity) = 0;
        // The device no longer stands for a physical device.
        virtual void unbind() = 0;
        // The device's identity entered (true) or left (false) the topology.
        virtual void setOnline(bool online) = 0;
        // Forgets a stored identity while unbound (the hub never calls it).
        virtual bool clearIdentity() = 0;
        // The device can stand for this physical device (its type matches).
        virtual bool acceptsIdentity(const CUniqueID& identity) = 0;
        virtual bool isOnline() = 0;
        virtual bool isBound() = 0;

    protected:
        ~IBind() = default;
    };

    // What a device's decoder keeps from one record to the next (the last bytes, the samples,
    // what the last decoding gave). While the device is laid out the hub keeps it, in one block
    // per bridge: a datagram's decoding then walks a few kilobytes of adjacent state instead of
    // reaching into dozens of device objects that the cache has long let go since the bridge's
    // last datagram. The bytes are the decoder's own: it makes a trivially copyable object in
    // them, which the hub moves by copying bytes and never reads.
    struct alignas(CACHE_LINE_BYTES) SStatusState {
        // Two lines: every line more is one more cache miss per amplifier and datagram.
        static constexpr size_t BYTES = 2 * CACHE_LINE_BYTES - sizeof(void*);
        // Decodes the cluster's new records with the state, for its decoder: a plain function
        // reaches neither the device object nor its dispatch, which the cache has let go too.
        // Null: the hub calls the decoder's onStatusData.
        void (*decode)(CMDProcSet::CMDCluster& cluster, SStatusState& state) = nullptr;
        std::byte bytes[BYTES];
    };

    // The decoding side of a device node: fills the words of the cluster's entries from its
    // fast meter record when that is new, from its indicator record when that is new.
    class IStatusDecoder {
    public:
        // state: what lendStatusState gave, as the last call left it. Called under the hub's
        // lock, which guards the state.
        virtual void onStatusData(CMDProcSet::CMDCluster& cluster, SStatusState& state) = 0;
        // The device's decoding state as it starts to be kept by the hub, and the function that
        // decodes with it: the device has just been laid out. Under the hub's lock.
        virtual void lendStatusState(SStatusState&) {}
        // The state the hub kept, back to the device that is no longer laid out. Under the
        // hub's lock.
        virtual void returnStatusState(const SStatusState&) {}

    protected:
        ~IStatusDecoder() = default;
    };

    CBindingHub();
    ~CBindingHub() override;
    CBindingHub(const CBindingHub&) = delete;
    CBindingHub& operator=(const CBindingHub&) = delete;

    // Listens at the root for the removal of devices under the filter (the bridge's address);
    // false when already subscribed.
    bool subscribe(IRoot* root, const tagPROP_ADDR_BF& filter);
    // False when not subscribed.
    bool unsubscribe();

    // Adopts the bridge's new topology: devices whose identity entered it go online, those
    // whose identity left it go offline.
    void setTopology(const CTopologyData& topology);
    // Binds the device node at the address to the identity, taking the identity from its
    // current holder and the device from its current identity first. False, and nobody told,
    // when there is no device node there, the identity is null or the device refuses it.
    bool bindDevice(const tagPROP_ADDR_BF& address, const CUniqueID& identity);
    // False when no device node is at the address; true (nobody told) when it is not bound.
    bool unbindDevice(const tagPROP_ADDR_BF& address);
    bool isBound(const tagPROP_ADDR_BF& address);
    // The identity bound to the device at a whole-device address; false for any other address
    // and for an unbound device.
    bool getBoundUID(CUniqueID& identity, const tagPROP_ADDR_BF& address);
    // The message issuers of the bound devices present in the topology, in binding order.
    void getMsgIssuers(CMsgIssuerVec& issuers);

    // Where the hub notes what may give its devices a command to send: every change under its
    // bridge (a command module prepares its message from the tree) and every topology change.
    // Not owned; null notes nothing.
    void setIssuerWork(CIssuerWork* work) { m_pIssuerWork = work; }

    void onPropertyChanged(const tagPROP_ADDR_BF&, uint32_t) override;
    void onNodeAdded(const tagPROP_ADDR_BF&) override {}
    // A bound device leaving the tree is unbound.
    void onNodeRemoved(const tagPROP_ADDR_BF& address) override;

    void getAddressList(uint32_t& version, CSTLVector<tagPROP_ADDR_BF>& addresses) override;
    uint32_t getListVersion() override;
    int process(CMDProcSet& set) override;

private:
    // The parts of a device node that the hub talks to; the node is not owned.
    struct SDevice {
        IDevice* node = nullptr;
        IBind* bind = nullptr;
        IMsgIssuer* issuer = nullptr;          // null: the device issues no commands
        IStatusDecoder* decoder = nullptr;     // null: the device decodes no meter data
    };

    // The bindings, in order of binding.
    class CDevBindingReg {
    public:
        struct CEntry {
            SDevice device;
            tagPROP_ADDR_BF address;  // the device node's own address when it was bound
            CUniqueID identity;
        };

        // Null when absent; the null identity is never found.
        const CEntry* findByUID(const CUniqueID& identity) const;
        const CEntry* findByDevice(const IDevice* device) const;
        // False when the device already has an entry.
        bool add(const CEntry& entry);
        // False when the device has no entry; later entries move up.
        bool remove(const IDevice* device);
        const std::vector<CEntry>& getEntries() const { return m_entries; }

    private:
        std::vector<CEntry> m_entries;
    };

    // The bound devices present in the topology, in topology order, with their meter
    // addresses; the layout the meter path reads.
    class CMDSBindingReg {
    public:
        uint32_t getVersion() const { return m_nVersion; }
        bool contains(const tagPROP_ADDR_BF& deviceAddress) const;
        // Every meter address of every entry, in entry order.
        void getAddresses(CSTLVector<tagPROP_ADDR_BF>& addresses) const;
        // For each meter address of getAddresses, its entry's topology position.
        void getClusterIndices(CSTLVector<uint32_t>& indices) const;
        // The entries with meter addresses, in entry order: the devices that decode.
        size_t getOrderCount() const { return m_order.size(); }
        IStatusDecoder* getDecoder(size_t k) const;
        SStatusState& getStatusState(size_t k) { return m_states[k]; }
        // One entry per topology position whose identity is bound; a new version. A decoding
        // device that stays laid out keeps its state; one that enters lends its state to the
        // registry, one that leaves has it returned.
        void rebuild(const CTopologyData& topology, const CDevBindingReg& devices);

    private:
        struct CEntry {
            uint32_t position;
            tagPROP_ADDR_BF address;
            SDevice device;
            CSTLVector<tagPROP_ADDR_BF> meterAddresses;
        };

        uint32_t m_nVersion = 0;
        std::vector<CEntry> m_entries;
        std::vector<uint32_t> m_order;
        // The decoding state of order entry k, in order.
        std::vector<SStatusState> m_states;
    };

    // What a device is told after a change, in the order it is told.
    struct SNotice {
        enum EKind { UNBIND, BIND, ONLINE, OFFLINE };
        EKind kind;
        IBind* bind;
        CUniqueID identity;  // for BIND
    };
    using CNotices = std::vector<SNotice>;

    IDevice* findDevice(const tagPROP_ADDR_BF& address) const;
    // Takes the device's binding away; false (nobody told) when it has none.
    bool unbind(IDevice* device);
    // What the devices must hear after the registries changed from the old ones.
    CNotices rebind(const CDevBindingReg& oldDevices, const CMDSBindingReg& oldMeters) const;
    // Tells the devices in order; false when a device refused to bind (it hears nothing more).
    static bool tell(const CNotices& notices);
    void noteIssuerWork();

    IRoot* m_pRoot = nullptr;
    tagPROP_ADDR_BF m_filter = PA_NONE;
    CIssuerWork* m_pIssuerWork = nullptr;

    CGenericMutex m_lock;  // guards what follows
    CTopologyData m_topology;
    CDevBindingReg m_devices;
    CMDSBindingReg m_meters;
};
