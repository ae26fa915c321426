#pragma once
// A source of order numbers, the age stamps of prepared messages.
#include <cstdint>

class IOrderNumber {
public:
    virtual ~IOrderNumber() = default;
    virtual uint32_t nextOrderNumber() = 0;
};
