#pragma once
// The one place where live meter data of all bridges meets the parts that show it (see
// IMeterDataService). Providers (one supplier per bridge) and sources (one concentrator per
// channel group) come and go at any time; a set's records then change between present and
// orphan (no provider supplies the address) without changing their identity, so the pointers a
// client holds stay valid.
//
// Refresh does no lookups: a set keeps its records of each provider in the order of that
// provider's address list, and the supplier copies its words straight into them. Address
// lists carry versions instead of notifications: a stale list is fetched again when a refresh
// meets it.
#include "VorUzu/comm/IMeterDataSupplier.h"
#include "VorUzu/model/IMeterDataService.h"
#include "core/GenericMutex.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

class CMeterDataService : public IMeterDataService {
public:
    // Records point into per-provider flag vectors that must never move, so their room is
    // fixed; bridge numbers have 6 bits, so at most 63 bridges exist.
    static constexpr uint32_t MAX_PROVIDERS = 100;

    CMeterDataService();
    ~CMeterDataService() override;
    CMeterDataService(const CMeterDataService&) = delete;
    CMeterDataService& operator=(const CMeterDataService&) = delete;

    void createSet(CSetHandle& handle, const CSTLVector<tagPROP_ADDR_BF>& addresses,
                   const CSTLVector<tagPROP_ADDR_BF>& groupAddresses) override;
    bool refreshSet(uint32_t setNumber) override;
    bool deleteSet(uint32_t setNumber) override;
    bool appendSetGroups(CSetHandle& handle, const CSTLVector<tagPROP_ADDR_BF>& groupAddresses) override;
    bool appendSetAddresses(CSetHandle& handle, const CSTLVector<tagPROP_ADDR_BF>& addresses) override;
    bool removeSetGroups(CSetHandle& handle, const CSTLVector<tagPROP_ADDR_BF>& groupAddresses) override;
    bool removeSetAddresses(CSetHandle& handle, const CSTLVector<tagPROP_ADDR_BF>& addresses) override;
    void updateLists() override;
    bool addProvider(IMeterDataSupplier* supplier) override;
    bool removeProvider(IMeterDataSupplier* supplier) override;
    bool addSource(IMeterDataConcentrator* concentrator, tagPROP_ADDR_BF groupAddress) override;
    bool removeSource(IMeterDataConcentrator* concentrator) override;
    bool replaceSetAddresses(CSetHandle& handle, const CSTLVector<tagPROP_ADDR_BF>& addresses) override;
    bool editSetAddresses(CSetHandle& handle, const CSTLVector<tagPROP_ADDR_BF>& addresses) override;
    bool setWordsRead(uint32_t setNumber, uint32_t words) override;
    bool resetSet(uint32_t setNumber) override;

private:
    class CMDSet;

    // Where an address lies: the provider slot and the position in that provider's list.
    struct CAddrPos {
        uint32_t slot = 0;
        uint32_t position = 0;
        bool operator==(const CAddrPos&) const = default;
    };

    // The registered suppliers. A slot index, once given, stays with its provider; a removed
    // provider leaves a free slot that the next new provider takes.
    class CProviderReg {
    public:
        struct CSlot {
            CSTLVector<tagPROP_ADDR_BF> addresses;
            IMeterDataSupplier* supplier = nullptr;  // null: a free slot
            uint32_t version = 0;                    // of the list fetched last
            std::span<const std::byte> ownBytes;     // the supplier's, for prefetching
        };

        bool add(IMeterDataSupplier* supplier);
        bool remove(IMeterDataSupplier* supplier);
        // The supplier's news for the slot, or 1 for a free slot; a stale list (0) is fetched
        // again at once. changedWords as IMeterDataSupplier::takeChanges gives it; the words of
        // a part not to be copied are left out of the records, and so are those of a part whose
        // stamp is the one copied (IMeterDataSupplier::takeChangesStamped).
        int getChangeState(uint32_t slot, uint32_t& fastSequence, uint32_t& indicatorSequence,
                           const std::vector<CMDValue*>& records, uint32_t& changedWords, bool copyFast,
                           bool copyIndicator, IMeterDataSupplier::CCopiedStamps& copied);
        // Fetches the slot's list again; the sets remap their records when its version changed.
        void updateProvider(uint32_t slot);
        void updateAll();

        bool find(tagPROP_ADDR_BF address, CAddrPos& where) const;
        const CSlot& getSlot(uint32_t slot) const { return m_slots[slot]; }
        uint32_t getSlotCount() const { return static_cast<uint32_t>(m_slots.size()); }
        void enterSet(CMDSet* set) { m_sets.push_back(set); }
        void leaveSet(CMDSet* set);

    private:
        void enterAddresses(uint32_t slot);
        void removeAddresses(uint32_t slot);

        std::vector<CMDSet*> m_sets;
        std::vector<CSlot> m_slots;
        std::map<tagPROP_ADDR_BF, CAddrPos> m_addressMap;
    };

    // The registered concentrators by group address.
    class CSourceReg {
    public:
        struct CSource {
            IMeterDataConcentrator* concentrator = nullptr;
            CSTLVector<tagPROP_ADDR_BF> members;
            uint32_t version = 0;
        };

        bool add(IMeterDataConcentrator* concentrator, tagPROP_ADDR_BF groupAddress);
        bool remove(IMeterDataConcentrator* concentrator);
        // Fetches the group's member list again; the sets resolve it anew when its version
        // changed.
        void updateSource(tagPROP_ADDR_BF groupAddress);
        void updateAll();

        const CSource* find(tagPROP_ADDR_BF groupAddress) const;
        void enterSet(CMDSet* set) { m_sets.push_back(set); }
        void leaveSet(CMDSet* set);

    private:
        std::vector<CMDSet*> m_sets;
        std::map<tagPROP_ADDR_BF, CSource> m_sources;
    };

    // The set of the handle's number, or null.
    CMDSet* findSet(uint32_t setNumber);

    CGenericMutex m_lock;
    uint32_t m_nNextSet = 0;
    CSourceReg m_sources;
    CProviderReg m_providers;
    // Declared last: the sets leave the registries' lists when they go.
    std::map<uint32_t, std::unique_ptr<CMDSet>> m_sets;
};
