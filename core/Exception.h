#pragma once
// The program's exception for situations that must not occur. Every text is copied into a
// fixed-size field at construction, so throwing never allocates and copies are plain copies.
#include <exception>

namespace HARVEX {

class CException : public std::exception {
public:
    // Each text is cut to its field (message 29, file 99, time stamp 29 characters); a null
    // text counts as empty. The full text joins message, file, line and time stamp with line
    // feeds.
    CException(const char* message, const char* file, int line, const char* timeStamp);

    // what() stays the standard one: catch sites read the full text.
    const char* message() const { return m_message; }
    const char* file() const { return m_file; }
    const char* timeStamp() const { return m_timeStamp; }
    const char* line() const { return m_line; }
    const char* fullText() const { return m_fullText; }

private:
    char m_message[30];
    char m_file[100];
    char m_timeStamp[30];
    char m_line[11];
    char m_fullText[171];
};

class CUnexpectedException : public CException {
public:
    using CException::CException;
    const char* what() const noexcept override;
};

} // namespace HARVEX

// Throws a CUnexpectedException for the current source line, with the source file's time stamp.
#define HARVEX_THROW_UNEXPECTED()                                                                 \
    throw HARVEX::CUnexpectedException("Unexpected exception:", __FILE__, __LINE__, __TIMESTAMP__)
