#pragma once
// A boolean that fires on every write: each successful set stores the value and tells the
// owner, changed or not. Used for events that listeners must hear each time.
#include "VorUzu/model/UcaBool.h"

class CUcaTrigger : public CUcaBool {
public:
    CUcaTrigger(int index, bool value, bool readOnly, IUcaContainer* owner)
        : CUcaBool(index, value, readOnly, owner)
    {
    }

protected:
    bool isChange(bool) const override { return true; }
};
