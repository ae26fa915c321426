#include "core/Exception.h"

#include <cstdio>
#include <cstring>

namespace HARVEX {

namespace {

// Copies at most size - 1 characters of text and terminates; never reads past them.
template <size_t size>
void copyCut(char (&field)[size], const char* text)
{
    const size_t length = text != nullptr ? strnlen(text, size - 1) : 0;
    std::memcpy(field, text != nullptr ? text : "", length);
    field[length] = '\0';
}

} // namespace

CException::CException(const char* message, const char* file, int line, const char* timeStamp)
{
    copyCut(m_message, message);
    copyCut(m_file, file);
    copyCut(m_timeStamp, timeStamp);
    char lineText[12];  // "-2147483648" and its terminator
    std::snprintf(lineText, sizeof lineText, "%d", line);
    copyCut(m_line, lineText);
    // The fields are already cut, so the join (at most 170 characters) always fits.
    std::snprintf(m_fullText, sizeof m_fullText, "%s\n%s\n%s\n%s", m_message, m_file, m_line,
                  m_timeStamp);
}

const char* CUnexpectedException::what() const noexcept
{
    return "CUnexpectedException";
}

} // namespace HARVEX
