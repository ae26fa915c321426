#pragma once
// The program's string: an IString over the standard library's narrow string. A value type:
// every object owns its text, copies never share one. The text never holds a NUL byte.
//
// Archive form (serialize): the class header ("CSTLString", version 1), the length as a
// 32-bit unsigned value through the archive's typed write, then, only when the length is above
// 0, the text followed by its NUL (length + 1 bytes). An empty text ends after the length.
#include <string>

#include "core/IString.h"

class CSTLString : public IString {
public:
    CSTLString();
    CSTLString(const char* text); // NOLINT: converting on purpose, literals stand for strings
    CSTLString(const CSTLString& other);
    CSTLString(CSTLString&& other) noexcept;
    ~CSTLString() override;

    CSTLString& operator=(const CSTLString& other);
    CSTLString& operator=(CSTLString&& other) noexcept;
    using IString::operator=;

    bool serialize(IArchive& archive) override;

    char getAt(int32_t index) const override;
    char& elementAt(int32_t index) override;
    const char* c_str() const override;
    bool isEqual(const IString& other) const override;
    bool isEqual(const char* text) const override;
    void assignChar(char ch) override;
    void assignChar(signed char ch) override;
    void assignChar(unsigned char ch) override;
    void assign(const char* text) override;
    void assign(const unsigned char* text) override;
    void appendChar(char ch) override;
    IString& append(const char* text) override;
    IString& append(const IString& other) override;
    void append(const unsigned char* text) override;
    const char* data() const override;
    IString& format(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));
    int32_t find(char ch, int32_t from) const override;
    int32_t findFirstOf(const char* set, int32_t from) const override;
    int32_t findFirstOf(const IString& set, int32_t from) const override;
    int32_t findFirstNotOf(char ch, int32_t from) const override;
    int32_t findFirstNotOf(const char* set, int32_t from) const override;
    int32_t findFirstNotOf(const IString& set, int32_t from) const override;
    bool empty() const override;
    int32_t size() const override;
    int32_t compare(const IString& other) const override;
    int32_t compare(const char* text) const override;

    virtual CSTLString operator+(char ch) const;
    virtual CSTLString operator+(const char* text) const;
    virtual CSTLString operator+(const IString& other) const;
    // The characters from pos up to pos + count, stopping at the end of the text; a pos at or
    // beyond the end, a negative pos or a count below 1 give an empty text.
    virtual CSTLString substr(int32_t pos, int32_t count) const;

private:
    // Texts never hold a NUL: a text given with one ends there.
    void setText(const char* text);

    std::string m_text;
};
