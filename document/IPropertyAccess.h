#pragma once
// The facade's face for properties by address. Setters take (property address, value), getters
// (property address, value&); false when the node or property is missing or the write is
// refused.
#include "VorUzu/model/IProperty.h"
#include "VorUzu/model/PropAddr.h"

class CSTLString;

class IPropertyAccess {
public:
    using PA = tagPROP_ADDR_BF;

    virtual ~IPropertyAccess() = default;

    virtual bool setProperty(const PA& address, const CPropertyBytes& value) = 0;
    // Labels of bridges and of the automatic groups are kept alike; the All group and the system
    // power group cannot be relabelled.
    virtual bool setProperty(const PA& address, const CSTLString& value) = 0;
    virtual bool setProperty(const PA& address, const float& value) = 0;
    // Group mute of the automatic groups acts on their bridges; property 26 cannot be set.
    virtual bool setProperty(const PA& address, const int& value) = 0;
    virtual bool setProperty(const PA& address, const bool& value) = 0;
    virtual bool getProperty(const PA& address, CPropertyBytes& value) = 0;
    virtual bool getProperty(const PA& address, CSTLString& value) = 0;
    virtual bool getProperty(const PA& address, float& value) = 0;
    virtual bool getProperty(const PA& address, int& value) = 0;
    virtual bool getProperty(const PA& address, bool& value) = 0;
    virtual bool isAddrValid(const PA& address) = 0;
    // Valid, and its node is the one the model is removing at this moment.
    virtual bool isBeingRemoved(const PA& address) = 0;
};
