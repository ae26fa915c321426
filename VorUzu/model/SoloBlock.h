#pragma once
// The solo state of one channel: its own solo (23), solo through an output group (22) and the
// total solo (24) = either of them.
#include "VorUzu/model/PropertyBlock.h"

class CSoloBlock : public CPropertyBlock {
public:
    explicit CSoloBlock(IUcaContainer* owner) : CPropertyBlock(owner) {}

    using CPropertyBlock::getProperty;
    using CPropertyBlock::setProperty;
    bool setProperty(int index, const bool& value) override;
    bool setProperty(int index, const int& value) override;
    bool getProperty(int index, bool& value) override;
    bool getProperty(int index, int& value) override;
    void getAddresses(std::vector<int>& indices) override;

    void setSolo(bool solo);
    // The channel's own solo (23), read without going through the property look-up.
    bool ownSolo() const { return m_bSolo; }
    void setGroupSolo(bool solo);
    // Recomputes the total; true when it changed.
    bool updateTotal();

private:
    // Stores one of the two inputs and tells the owner of it, then of the total if it changed.
    void setInput(bool& input, bool value, int index);

    bool m_bSolo = false;
    bool m_bGroupSolo = false;
    bool m_bTotal = false;
};
