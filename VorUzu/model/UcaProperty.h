#pragma once
// Common part of the single-value properties: the index, the read-only flag and the owner to
// tell of a change. Every value type is refused here; each property class takes the types it
// supports.
#include "VorUzu/model/IProperty.h"

class IUcaContainer;

class CUcaProperty : public IProperty {
public:
    bool setProperty(int index, const CPropertyBytes& value) override;
    bool setProperty(int index, const IString& value) override;
    bool setProperty(int index, const float& value) override;
    bool setProperty(int index, const int& value) override;
    bool setProperty(int index, const bool& value) override;
    bool getProperty(int index, CPropertyBytes& value) override;
    bool getProperty(int index, IString& value) override;
    bool getProperty(int index, float& value) override;
    bool getProperty(int index, int& value) override;
    bool getProperty(int index, bool& value) override;

    bool isReadOnly() const { return m_bReadOnly; }

protected:
    CUcaProperty(int index, bool readOnly, IUcaContainer* owner)
        : IProperty(index), m_bReadOnly(readOnly), m_pOwner(owner)
    {
    }
    CUcaProperty(const CUcaProperty&) = delete;
    CUcaProperty& operator=(const CUcaProperty&) = delete;

    bool answers(int index) const { return index == getIndex(); }
    // A write through setProperty: the property's index and not read-only.
    bool canSet(int index) const { return answers(index) && !m_bReadOnly; }
    void notifyOwner();

private:
    bool m_bReadOnly;
    IUcaContainer* m_pOwner;
};
