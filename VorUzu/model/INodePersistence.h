#pragma once
// What every node, information block and DIP-switch set offers to store itself in the
// configuration file: values as attributes of the element it is given, children below it.
class INode;

class INodePersistence {
public:
    virtual ~INodePersistence() = default;
    // Reads the object's values back from the element. Called on objects that are already in
    // the tree, because loading writes through the property table.
    virtual void load(INode& node) = 0;
    virtual void save(INode& node) = 0;
};
