#pragma once
// What a rebuild of the configuration tree carries over from the items it replaces: the open
// branches and the selected item. The new tree's nodes find their state again by what they
// stand for (kind and address) and by the address of their parent, which tells apart the same
// channel or device shown in several groups. A node recorded under a folder (whose address is
// the root's) matches under any parent, as the kind alone places it.
//
// Only items that are open or selected are kept, in a hash table: recording and finding cost
// one step per node, however large the tree.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "ui/views/CObjectTree.h"

class TreeItemStates {
public:
    struct State {
        bool expanded = false;
        bool selected = false;
    };

    // Forgets what was recorded and records the items of the node and everything below it.
    void record(const CObjectTree& root);
    // The state a node of the rebuilt tree takes over; closed and not selected when none.
    State find(const CObjectTree& node) const;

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

    static Key keyOf(const CObjectTree& node);
    void recordBelow(const CObjectTree& node);

    std::unordered_map<Key, State, KeyHash> m_states;
};
