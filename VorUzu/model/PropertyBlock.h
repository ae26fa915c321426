/*
 * A derived block answers for the value types it overrides and leaves the rest refused. It passes
 * its owner to the protected constructor and reports a change through notifyOwner with the
 * property's index.
 */
#pragma once
// Common part of the property blocks: the owner to tell, and every value type refused.
#include "VorUzu/model/IPropertyBlock.h"

class IUcaContainer;

class CPropertyBlock : public IPropertyBlock {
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

protected:
    // The owner may be null. It is borrowed and not deleted here, so it must outlive the last
    // notifyOwner call.
    explicit CPropertyBlock(IUcaContainer* owner) : m_pOwner(owner) {}
    CPropertyBlock(const CPropertyBlock&) = delete;
    CPropertyBlock& operator=(const CPropertyBlock&) = delete;

    void notifyOwner(int index);

private:
    IUcaContainer* m_pOwner;
};
