#pragma once
// The driver's Ethernet settings (section "VorUzu\Ethernet Slot" of the current user): for each
// of the four socket pairs whether it is enabled and whether it uses the local host, and the
// number of query rounds per socket pair. Read when the object is made, written back whole when
// it is destroyed, so a changed object stores its change (the settings dialog's way). Keep only
// one alive at a time: the last one destroyed decides what is stored. Readers that change
// nothing use readStored.
#include "VorUzu/CfgPersistence.h"
#include "VorUzu/comm/EthServer.h"

class CEthCfg : public CCfgPersistence {
public:
    static constexpr int SLOT_COUNT = 4;
    static constexpr int DEFAULT_N_QUERIES = 32;

    CEthCfg();
    ~CEthCfg() override;

    // Socket pairs count from 1; a number outside 1 to 4 reads false and changes nothing.
    bool isEnabled(int slot) const;
    void setEnabled(int slot, bool enabled);
    bool usesLocalHost(int slot) const;
    void setLocalHost(int slot, bool localHost);
    int getNQueries() const { return m_nQueries; }
    void setNQueries(int nQueries) { m_nQueries = nQueries; }

    // The settings as the Ethernet server takes them.
    CEthServer::CEthSettings getEthSettings() const;
    // The stored settings, read without an object that would write them back: the network
    // service reads them when it starts, and starting the program leaves the file alone.
    static CEthServer::CEthSettings readStored();

private:
    struct CSlot {
        bool m_bEnabled;
        bool m_bLocalHost;
    };

    static void read(CCfgPersistence& store, CSlot (&slots)[SLOT_COUNT], int& nQueries);
    static CEthServer::CEthSettings settingsOf(const CSlot (&slots)[SLOT_COUNT], int nQueries);

    // Members in the order of the values in the store.
    CSlot m_slots[SLOT_COUNT] = {};
    int m_nQueries = DEFAULT_N_QUERIES;
};
