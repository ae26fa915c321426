/*
 * Builds tree nodes directly, or checks an existing model with a stack of frames that mirrors the
 * path from the root to the node read last. Each checked child advances its parent's frame and
 * opens its own; a return to an earlier parent closes the frames above it. The first mismatch sets
 * m_reshaped for good, and finish closes what is still open.
 */
#include "ui/views/ObjectTreeWriter.h"

ObjectTreeWriter::ObjectTreeWriter(CObjectTree& root, Mode mode) : m_checking(mode == Mode::E_CHECK)
{
    if (m_checking)
        m_frames.push_back({&root, 0});
}

CObjectTree& ObjectTreeWriter::child(CObjectTree& parent, int kind, const PA& address, const char* name,
                                     int image)
{
    if (m_checking)
        return checked(parent, kind, address, name, image);
    CObjectTree* node = parent.createChild(name, kind, address);
    node->m_nImage = image;
    return *node;
}

void ObjectTreeWriter::expectChildren(CObjectTree& node, size_t count)
{
    if (!m_checking)
        node.reserveChildren(count);
}

CObjectTree& ObjectTreeWriter::checked(CObjectTree& parent, int kind, const PA& address, const char* name,
                                       int image)
{
    if (m_reshaped)
        return m_standIn;
    // The read is depth first: the nodes whose children are done are closed on the way back up
    // to the parent.
    while (!m_frames.empty() && m_frames.back().node != &parent)
        if (!close())
            return reshape();
    // An empty stack means the parent is not on the open path, so the read order differs from the
    // model.
    if (m_frames.empty())
        return reshape();
    Frame& frame = m_frames.back();
    if (frame.next >= parent.m_children.size())
        return reshape();
    CObjectTree& node = *parent.m_children[frame.next++];
    if (node.m_nKind != kind || node.m_address != address)
        return reshape();
    if (node.m_nImage != image || !node.m_strName.isEqual(name))
        m_changes.push_back({&node, CSTLString(name), image});
    // Leaves get a frame too; it closes as complete with 0 of 0 children read.
    m_frames.push_back({&node, 0});
    return node;
}

bool ObjectTreeWriter::close()
{
    const Frame& frame = m_frames.back();
    const bool complete = frame.next == frame.node->m_children.size();
    m_frames.pop_back();
    return complete;
}

CObjectTree& ObjectTreeWriter::reshape()
{
    m_reshaped = true;
    m_frames.clear();
    // Changes noted so far are dropped, so a reshaped check reports none.
    m_changes.clear();
    return m_standIn;
}

bool ObjectTreeWriter::finish()
{
    // When building there are no frames, so this returns true at once.
    while (!m_reshaped && !m_frames.empty())
        if (!close())
            reshape();
    return !m_reshaped;
}
