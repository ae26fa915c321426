#include "ui/views/TreeItemStates.h"

#include <functional>

#include <QTreeWidgetItem>

size_t TreeItemStates::KeyHash::operator()(const Key& key) const
{
    const uint64_t addresses = (static_cast<uint64_t>(key.address) << 32) | key.parent;
    return std::hash<uint64_t>{}(addresses ^ (static_cast<uint64_t>(key.kind) * 0x9E3779B97F4A7C15ull));
}

TreeItemStates::Key TreeItemStates::keyOf(const CObjectTree& node)
{
    const uint32_t parent = node.m_pParent != nullptr ? node.m_pParent->m_address.raw : PA_ROOT.raw;
    return {node.m_nKind, node.m_address.raw, parent};
}

void TreeItemStates::record(const CObjectTree& root)
{
    m_states.clear();
    recordBelow(root);
}

void TreeItemStates::recordBelow(const CObjectTree& node)
{
    if (node.m_pItem != nullptr) {
        // Channels never have children, and most of a large tree is channels: the control is
        // not asked about them. A folder still empty (the network of a new configuration) keeps
        // its open state for when it fills.
        const bool leaf = node.m_nKind == CObjectTree::E_CHANNEL || node.m_nKind == CObjectTree::E_GROUP_CHANNEL;
        const State state{!leaf && node.m_pItem->isExpanded(), node.m_pItem->isSelected()};
        if (state.expanded || state.selected) {
            State& kept = m_states[keyOf(node)];
            kept.expanded = kept.expanded || state.expanded;
            kept.selected = kept.selected || state.selected;
        }
    }
    for (const auto& child : node.m_children)
        recordBelow(*child);
}

TreeItemStates::State TreeItemStates::find(const CObjectTree& node) const
{
    State found;
    const auto take = [&](const Key& key) {
        if (const auto at = m_states.find(key); at != m_states.end()) {
            found.expanded = found.expanded || at->second.expanded;
            found.selected = found.selected || at->second.selected;
        }
    };
    Key key = keyOf(node);
    take(key);
    if (key.parent != PA_ROOT.raw) {
        key.parent = PA_ROOT.raw;
        take(key);
    }
    return found;
}
