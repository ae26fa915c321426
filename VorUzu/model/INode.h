#pragma once
// One element of the configuration file. Every node, group and DIP-switch set stores itself
// through this interface: values as attributes of the element it is given, children through
// addNode. The element and attribute names are the persistence key strings.
//
// Nodes are owned by their document (CXMLDocument): callers never delete an INode*, and asking
// for the same element twice gives the same pointer. Nodes live until the document is destroyed
// or loads another file.
#include <cstdint>
#include <span>
#include <vector>

#include "core/STLString.h"

class INode {
public:
    virtual ~INode() = default;

    // Creates a new child element of that name, appended after the existing children.
    virtual INode* addNode(const CSTLString& name) = 0;
    // The first child element of that name, or null.
    virtual INode* findNode(const CSTLString& name) = 0;
    // All child elements of that name, in document order; the vector is cleared first.
    virtual void getNodes(const CSTLString& name, std::vector<INode*>& nodes) = 0;
    // The file's format version (the document element's "version"), whichever node is asked;
    // 0 when it is missing or not a number.
    virtual unsigned getVersion() = 0;

    // Getters: when the attribute exists, value receives it and the answer is true; when it is
    // missing, value receives the default and the answer is false (loaders rely on that answer).
    // An attribute whose text is not a valid value of the type throws
    // CXMLDocument::CXMLOperationFailureException (a HARVEX::CException): a damaged file is
    // refused, never read as a silent default.
    virtual bool getBool(const CSTLString& name, bool& value, bool defaultValue) = 0;
    virtual bool getString(const CSTLString& name, CSTLString& value, const CSTLString& defaultValue) = 0;
    virtual bool getUInt32(const CSTLString& name, uint32_t& value, uint32_t defaultValue) = 0;

    // Setters create the attribute after the existing ones, or replace its value in place (the
    // order of the attributes is part of the checksummed text).
    virtual void setBool(const CSTLString& name, bool value) = 0;
    virtual void setText(const CSTLString& name, const char* text) = 0;  // stored like setString
    virtual void setString(const CSTLString& name, const CSTLString& value) = 0;
    virtual void setUInt32(const CSTLString& name, uint32_t value) = 0;
    // Sets the attributes prefix0, prefix1, ... to the values in order, as setUInt32 of each
    // would (a group's member list). A document may write the list without making a name each.
    virtual void setNumberedUInt32s(const CSTLString& prefix, std::span<const uint32_t> values);
};
