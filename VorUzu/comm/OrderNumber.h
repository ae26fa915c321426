#pragma once
// Order numbers from one process-wide counter, whichever instance hands them out: unique across
// all threads and rising, so that the lowest number marks the oldest prepared message. The first
// number is 1; 0 stands for "no message" and is never handed out, not even when the counter wraps.
#include "VorUzu/comm/IOrderNumber.h"

class COrderNumber : public IOrderNumber {
public:
    uint32_t nextOrderNumber() override;
};
