#pragma once
// Writes the configuration tree's model node by node, in the tree's order, as the view reads the
// configuration. Building, it makes the nodes under an empty root. Checking, it walks a model
// built before alongside the read and makes nothing: while every node stands where it stood
// (same kind and address, same children in the same order) the model keeps its nodes and their
// items, and only the names and pictures that differ are noted for the caller to show. A read
// that changed nothing, as after most synchronisations, then makes no node and copies no name.
#include <cstddef>
#include <vector>

#include "VorUzu/model/PropAddr.h"
#include "core/STLString.h"
#include "ui/views/CObjectTree.h"

class ObjectTreeWriter {
public:
    using PA = tagPROP_ADDR_BF;

    // A node whose name or picture is no longer what the configuration gives it.
    struct Change {
        CObjectTree* node;
        CSTLString name;
        int image;
    };

    enum class Mode { E_BUILD, E_CHECK };

    // Building writes under the root, which is empty; checking walks the nodes below it.
    ObjectTreeWriter(CObjectTree& root, Mode mode);

    // The next child of the parent, which is the root or a node this writer returned. Once a
    // check finds the model reshaped it follows nothing more: the result is a stand-in, and the
    // reader may stop (reshaped()).
    CObjectTree& child(CObjectTree& parent, int kind, const PA& address, const char* name, int image);
    // Building, makes room for the children the node is about to get (at most this many);
    // checking leaves the node as it is.
    void expectChildren(CObjectTree& node, size_t count);
    // Ends a check: a node left with children that were not read is reshaped too. Returns
    // whether the model still stands as read.
    bool finish();
    bool reshaped() const { return m_reshaped; }
    const std::vector<Change>& changes() const { return m_changes; }

private:
    // A node whose children are being checked, and the place of the next one.
    struct Frame {
        CObjectTree* node;
        size_t next;
    };

    CObjectTree& checked(CObjectTree& parent, int kind, const PA& address, const char* name, int image);
    // Closes the innermost node being checked; false when it has children left unread.
    bool close();
    CObjectTree& reshape();

    bool m_checking;
    bool m_reshaped = false;
    std::vector<Frame> m_frames;
    std::vector<Change> m_changes;
    CObjectTree m_standIn;
};
