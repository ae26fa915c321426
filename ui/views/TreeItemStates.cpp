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

bool TreeItemStates::matches(const Keys& keys, const CObjectTree& node)
{
    Key key = keyOf(node);
    if (keys.count(key) != 0)
        return true;
    if (key.parent == PA_ROOT.raw)
        return false;
    key.parent = PA_ROOT.raw;
    return keys.count(key) != 0;
}

void TreeItemStates::record(const CObjectTree& root)
{
    Keys before;
    before.swap(m_open);
    m_selected.reset();
    recordBelow(root, before);
}

void TreeItemStates::recordBelow(const CObjectTree& node, const Keys& before)
{
    if (node.m_pItem == nullptr) {
        // Nothing below has an item either: only what was recorded before can be kept.
        if (before.empty())
            return;
        if (matches(before, node))
            m_open.insert(keyOf(node));
    } else {
        // Channels never have children, and most of a large tree is channels: the control is
        // not asked about them. A folder still empty (the network of a new configuration) keeps
        // its open state for when it fills.
        const bool leaf = node.m_nKind == CObjectTree::E_CHANNEL || node.m_nKind == CObjectTree::E_GROUP_CHANNEL;
        if (!leaf && node.m_pItem->isExpanded())
            m_open.insert(keyOf(node));
        if (!m_selected && node.m_pItem->isSelected())
            m_selected = keyOf(node);
    }
    for (const auto& child : node.m_children)
        recordBelow(*child, before);
}

bool TreeItemStates::isOpen(const CObjectTree& node) const { return !m_open.empty() && matches(m_open, node); }

bool TreeItemStates::isSelected(const CObjectTree& node) const
{
    if (!m_selected || m_selected->kind != node.m_nKind || m_selected->address != node.m_address.raw)
        return false;
    return m_selected->parent == PA_ROOT.raw || *m_selected == keyOf(node);
}
