#pragma once
// The common node of the network tree: its address and its table from property index to
// property object. Typed reads and writes go to the property of the index; a change travels
// up through the parents to the root, which dispatches it to the listeners.
//
// A node does not store its parent: the root, which keeps the tree, is asked. Properties are
// members of the node; they enter the table when the root registers the node, so before that
// every typed access is refused.
#include <utility>
#include <vector>

#include "VorUzu/model/IUcaContainer.h"

class CRoot;

class CUcaContainer : public IUcaContainer {
public:
    CUcaContainer() = default;
    ~CUcaContainer() override = default;
    CUcaContainer(const CUcaContainer&) = delete;
    CUcaContainer& operator=(const CUcaContainer&) = delete;

    bool setProperty(int index, const CPropertyBytes& value) override;
    bool setProperty(int index, const IString& value) override;
    bool setProperty(int index, const float& value) override;
    bool setProperty(int index, const int& value) override;
    bool setProperty(int index, const bool& value) override;
    bool getProperty(int index, CPropertyBytes& value) override;
    bool getProperty(int index, IString& value) override;
    bool getProperty(int index, float& value) override;
    bool getProperty(int index, int& value) override;
    bool getProperty(int index, bool& value) override;

    void notifyChange(const tagPROP_ADDR_BF& address) override;
    void propertyChanged(int index) override;
    void onRegistered(const tagPROP_ADDR_BF& address) override;
    void onUnregistering(const tagPROP_ADDR_BF& address) override;
    bool removeFromTree() override;
    IUcaContainer* getParent() override;
    bool isAddrValid(int index) override;
    bool addProperty(IProperty* property) override;
    bool addPropertyBlock(IPropertyBlock* block) override;

    void onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t reserved) override;
    void onNodeAdded(const tagPROP_ADDR_BF& address) override;
    void onNodeRemoved(const tagPROP_ADDR_BF& address) override;

    // False when the index already has a property; the first one stays.
    bool insertProperty(int index, IProperty* property);
    // The node address while the node is in the tree, PA_NONE otherwise.
    tagPROP_ADDR_BF getNodeAddr() const { return m_addr; }

private:
    friend class CRoot;  // the root alone gives and takes the address

    IProperty* findProperty(int index) const;
    template <typename T>
    bool forwardSet(int index, const T& value);
    template <typename T>
    bool forwardGet(int index, T& value);

    tagPROP_ADDR_BF m_addr = PA_NONE;
    // Ordered by index; a node has a handful of properties, so a sorted vector is both the
    // smallest and the fastest table.
    std::vector<std::pair<int, IProperty*>> m_properties;
};
