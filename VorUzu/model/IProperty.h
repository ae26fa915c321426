#pragma once
// A value of the network tree (or a node, which answers for all its values), read and written
// by property index as one of several value types. Every operation answers false when the
// object does not answer to the index, does not support the value type, or (for a set) is
// read-only; true otherwise, also when a set leaves the value as it was.
#include <cstdint>
#include <vector>

class IString;

// The first value type of the interface. No property of the tree takes or gives raw bytes; the
// pair stays in the interface so that the network services can forward it unchanged.
using CPropertyBytes = std::vector<uint8_t>;

class IProperty {
public:
    virtual ~IProperty() = default;

    virtual bool setProperty(int index, const CPropertyBytes& value) = 0;
    virtual bool setProperty(int index, const IString& value) = 0;
    virtual bool setProperty(int index, const float& value) = 0;
    virtual bool setProperty(int index, const int& value) = 0;
    virtual bool setProperty(int index, const bool& value) = 0;
    virtual bool getProperty(int index, CPropertyBytes& value) = 0;
    virtual bool getProperty(int index, IString& value) = 0;
    virtual bool getProperty(int index, float& value) = 0;
    virtual bool getProperty(int index, int& value) = 0;
    virtual bool getProperty(int index, bool& value) = 0;

    // A C string would silently become a bool; texts go as IString.
    bool setProperty(int index, const char* value) = delete;

    // The index the property answers to; 0 for containers and blocks.
    int getIndex() const { return m_nIndex; }

protected:
    explicit IProperty(int index = 0) : m_nIndex(index) {}
    IProperty(const IProperty&) = default;
    IProperty& operator=(const IProperty&) = default;

private:
    int m_nIndex;
};
