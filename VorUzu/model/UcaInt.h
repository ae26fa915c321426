#pragma once
// A 32-bit integer property; readable also as float and as decimal text.
#include "VorUzu/model/UcaProperty.h"

class CUcaInt : public CUcaProperty {
public:
    CUcaInt(int index, int value, bool readOnly, IUcaContainer* owner)
        : CUcaProperty(index, readOnly, owner), m_nValue(value)
    {
    }

    using CUcaProperty::getProperty;
    using CUcaProperty::setProperty;
    bool setProperty(int index, const int& value) override;
    bool getProperty(int index, int& value) override;
    bool getProperty(int index, float& value) override;
    bool getProperty(int index, IString& value) override;

    // The node's own write path: no index or read-only check. Stores only a different value.
    void setValue(int value, bool notify);
    int getValue() const { return m_nValue; }

private:
    int m_nValue;
};
