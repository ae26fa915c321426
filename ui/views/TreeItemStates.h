#pragma once
// What a rebuild of the configuration tree carries over from the items it replaces: the open
// branches and the selected item. The new tree's nodes find their state again by what they
// stand for (kind and address) and by the address of their parent, which tells apart the same
// channel or device shown in several groups. A node recorded under a folder (whose address is
// the root's) matches under any parent, as the kind alone places it.
//
// A branch whose items were never made (never opened since it was built) keeps what was
// recorded for its nodes before: a device left open inside a subnet closed before a rebuild is
// open again when the subnet is opened after it. The record lives as long as the view for that.
//
// Only open branches and the selected item are kept, in a hash table: recording and finding
// cost one step per node, however large the tree.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_set>

#include "ui/views/CObjectTree.h"

class TreeItemStates {
public:
    // Records the items of the node and everything below it. A node without an item keeps
    // whether it was recorded open before.
    void record(const CObjectTree& root);
    // Whether a node of the rebuilt tree was open; closed when nothing was recorded for it.
    bool isOpen(const CObjectTree& node) const;
    // Whether a node of the rebuilt tree was the selected one.
    bool isSelected(const CObjectTree& node) const;
    bool hasSelected() const { return m_selected.has_value(); }

private:
    struct Key {
        int kind;
        uint32_t address;
        uint32_t parent;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    using Keys = std::unordered_set<Key, KeyHash>;

    static Key keyOf(const CObjectTree& node);
    // The key itself, or the same node under a folder.
    static bool matches(const Keys& keys, const CObjectTree& node);
    void recordBelow(const CObjectTree& node, const Keys& before);

    Keys m_open;
    std::optional<Key> m_selected;
};
