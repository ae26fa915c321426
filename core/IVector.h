#pragma once
// The program's abstract sequence of elements of one type, indexed from 0 with signed 32-bit
// indices. Interfaces between layers take IVector references so that callers never depend on
// the container behind them.
//
// The order of the virtual operations is fixed: keep new declarations out of the middle.
#include <cstdint>

#include "core/IPersistent.h"

template <typename T>
class IVector : public IPersistent {
public:
    ~IVector() override = default;

    // Pointer to the first element.
    virtual T* data() = 0;
    virtual int32_t size() const = 0;
    // Shortens to n elements or lengthens by appending zero-valued elements.
    virtual void resize(int32_t n) = 0;
    virtual void push_back(const T& element) = 0;
    // Removes the element at index and closes the gap; false (nothing removed) for an index
    // outside 0 .. size - 1.
    virtual bool erase(int32_t index) = 0;
    // Element access without a range test (debug builds assert).
    virtual T get(int32_t index) = 0;
    virtual T& operator[](int32_t index) = 0;
    virtual T get(int32_t index) const = 0;
    virtual const T& operator[](int32_t index) const = 0;
    // Checked access: false, and out or the vector untouched, for an index outside
    // 0 .. size - 1.
    virtual bool getAt(int32_t index, T& out) const = 0;
    virtual bool setAt(int32_t index, const T& element) = 0;
    // Takes other's size, then copies every element through other's get, so any IVector may
    // be the source.
    virtual IVector& operator=(const IVector& other)
    {
        if (&other == this)
            return *this;
        resize(other.size());
        for (int32_t i = 0; i < other.size(); ++i)
            (*this)[i] = other.get(i);
        return *this;
    }

    const T* data() const { return const_cast<IVector*>(this)->data(); }

protected:
    IVector() = default;
    IVector(const IVector&) = default;
};
