#pragma once
// The configuration tree's item model: one node per item the tree control may show, each owning
// its children. A node remembers what it stands for (kind and model address), the text and
// picture it shows and the control's item that shows it. The control makes the items of a
// branch only when the branch is first opened (or something inside it is selected): until then
// its nodes have no item.
//
// The nodes below a root are kept in the root's store, in blocks mapped for them: a large show's
// hundred thousand nodes are made in a few blocks instead of an allocation each, which File > Open
// and every change of the tree's shape would otherwise spend on the heap, and a new shape is
// written over the places of the old.
#include <cstddef>
#include <memory>
#include <vector>

#include "VorUzu/model/PropAddr.h"
#include "core/STLString.h"

class QTreeWidgetItem;

class CObjectTree {
public:
    using PA = tagPROP_ADDR_BF;

    // What a node stands for.
    enum EKind : int {
        E_ROOT = 0,
        E_SUBNET = 1,
        E_CHANNEL_GROUPS = 2,   // the "Channel Groups" folder
        E_CHANNEL_GROUP = 3,
        E_GROUP_CHANNEL = 4,    // a channel in a channel group
        E_POWER_GROUPS = 5,     // the "Power Groups" folder
        E_POWER_GROUP = 6,
        E_GROUP_DEVICE = 7,     // a device in a power group
        E_DEVICE = 8,           // a device of a subnet
        E_CHANNEL = 9,          // a channel of a device
        E_MEMBER_DEVICE = 10,   // member kinds the drag rules know; the tree makes none
        E_MEMBER_CHANNEL = 11,
        E_NETWORK = 12,         // the "Quillnet Network" folder
    };

    CObjectTree();
    ~CObjectTree();
    CObjectTree(const CObjectTree&) = delete;
    CObjectTree& operator=(const CObjectTree&) = delete;

    // Appends a child and returns it; it lives as long as the root's store.
    CObjectTree* createChild(const char* name, int kind, const PA& address);
    // Room for this many children in all, so that appending them moves no list.
    void reserveChildren(size_t count) { m_children.reserve(count); }
    // On a root: ends every node below (their places in the store are made again by the next
    // nodes) and forgets name, kind, address and item.
    void clear();

    // The first node with the address, depth first from this node; null when none.
    CObjectTree* find(const PA& address);
    // The first node of the name (compared exactly) and kind, depth first; null when none.
    const CObjectTree* find(const CSTLString& name, int kind) const;
    // The top-level child of the kind; this node when none has it.
    CObjectTree* findTopLevel(int kind);
    // On a root: the memory its store has mapped for the nodes below.
    size_t storeBytes() const;

    CSTLString m_strName;
    int m_nKind = E_ROOT;
    PA m_address;
    QTreeWidgetItem* m_pItem = nullptr;  // null while the node's branch has no items
    int m_nImage = 0;
    CObjectTree* m_pParent = nullptr;
    // Owned by the root's store, not by this node.
    std::vector<CObjectTree*> m_children;

private:
    class Store;

    CObjectTree& root();

    // Set on a root once it has nodes below it.
    std::unique_ptr<Store> m_store;
};
