#pragma once
// A boolean property; set also from int and float (above 0 is true), read also as 1/0.
#include "VorUzu/model/UcaProperty.h"

class CUcaBool : public CUcaProperty {
public:
    CUcaBool(int index, bool value, bool readOnly, IUcaContainer* owner)
        : CUcaProperty(index, readOnly, owner), m_bValue(value)
    {
    }

    using CUcaProperty::getProperty;
    using CUcaProperty::setProperty;
    bool setProperty(int index, const bool& value) override;
    bool setProperty(int index, const int& value) override;
    bool setProperty(int index, const float& value) override;
    bool getProperty(int index, bool& value) override;
    bool getProperty(int index, int& value) override;
    bool getProperty(int index, float& value) override;

    // The node's own write path: no index or read-only check.
    void setValue(bool value, bool notify);
    bool getValue() const { return m_bValue; }

protected:
    // Whether a write of that value stores and notifies.
    virtual bool isChange(bool value) const { return value != m_bValue; }

private:
    bool m_bValue;
};
