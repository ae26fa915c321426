#pragma once
// The program's abstract text: 8-bit characters, never an embedded NUL. Positions and lengths
// count bytes from 0; a position is a signed 32-bit value and -1 means "not found".
// Interfaces between layers take and return IString references so that callers never depend on
// the container behind the text.
//
// The order of the virtual operations below is fixed: keep new declarations out of the middle.
#include <cstdint>

#include "core/IPersistent.h"

class IString : public IPersistent {
public:
    ~IString() override = default;

    // Character at index; no range test (debug builds assert).
    virtual char getAt(int32_t index) const = 0;
    virtual char& elementAt(int32_t index) = 0;
    // The zero-terminated text.
    virtual const char* c_str() const = 0;
    // Same length and same bytes.
    virtual bool isEqual(const IString& other) const = 0;
    virtual bool isEqual(const char* text) const = 0;
    // The text becomes the single character; character 0 gives an empty text.
    virtual void assignChar(char ch) = 0;
    virtual void assignChar(signed char ch) = 0;
    virtual void assignChar(unsigned char ch) = 0;
    // The text becomes a copy of the argument (a null pointer gives an empty text).
    virtual void assign(const char* text) = 0;
    virtual void assign(const unsigned char* text) = 0;
    // Nothing when other is this object; otherwise assign(other.c_str()).
    virtual IString& operator=(const IString& other)
    {
        if (&other != this)
            assign(other.c_str());
        return *this;
    }
    // Appends one character; character 0 appends nothing.
    virtual void appendChar(char ch) = 0;
    virtual IString& append(const char* text) = 0;
    virtual IString& append(const IString& other) = 0;
    // The appending form without a result.
    virtual void append(const unsigned char* text) = 0;
    // Pointer to the first character (the same as c_str).
    virtual const char* data() const = 0;
    // printf-style rendering; results longer than 2047 characters are cut to 2047.
    virtual IString& format(const char* fmt, ...) __attribute__((format(printf, 2, 3))) = 0;
    // First position at or after from holding ch, or -1; from at or beyond the end gives -1.
    virtual int32_t find(char ch, int32_t from) const = 0;
    // First position at or after from whose character is in set, or -1. An empty set never
    // matches.
    virtual int32_t findFirstOf(const char* set, int32_t from) const = 0;
    virtual int32_t findFirstOf(const IString& set, int32_t from) const = 0;
    // First position at or after from whose character differs from ch (is not in set), or -1.
    // Only a from beyond the end gives -1 at once; an empty set matches at from itself.
    virtual int32_t findFirstNotOf(char ch, int32_t from) const = 0;
    virtual int32_t findFirstNotOf(const char* set, int32_t from) const = 0;
    virtual int32_t findFirstNotOf(const IString& set, int32_t from) const = 0;
    virtual bool empty() const = 0;
    // Length in bytes.
    virtual int32_t size() const = 0;
    // -1, 0 or 1 over unsigned bytes; with an equal prefix the shorter text is the smaller.
    virtual int32_t compare(const IString& other) const = 0;
    virtual int32_t compare(const char* text) const = 0;

protected:
    IString() = default;
    IString(const IString&) = default;
};
