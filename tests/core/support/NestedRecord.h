#pragma once
// An object whose data is another object record, so records nest as deep as the input allows.
// Base is IPersistent or a test's own persistent class (one that counts the objects alive).
#include "core/IArchive.h"
#include "core/IPersistent.h"

namespace testsupport {

template <class Base = IPersistent>
class CNestedRecord : public Base {
public:
    bool serialize(IArchive& archive) override
    {
        IPersistent* inner = nullptr;
        const int32_t result = archive.readObject(inner);
        delete inner;
        return result == IArchive::AR_OK;
    }
};

} // namespace testsupport
