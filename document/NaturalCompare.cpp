#include "document/NaturalCompare.h"

#include <cctype>
#include <cstring>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int lower(char c)
{
    return std::tolower(static_cast<unsigned char>(c));
}

// Compares the digit runs that start at a and b by their value and moves both past their run.
// Runs of any length compare correctly: leading zeros are skipped, then the longer run is the
// larger number, then the digits decide.
int compareNumbers(const char*& a, const char*& b)
{
    while (*a == '0' && isDigit(a[1])) ++a;
    while (*b == '0' && isDigit(b[1])) ++b;
    const char* startA = a;
    const char* startB = b;
    while (isDigit(*a)) ++a;
    while (isDigit(*b)) ++b;
    const long lengthA = a - startA;
    const long lengthB = b - startB;
    if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
    const int digits = std::memcmp(startA, startB, static_cast<size_t>(lengthA));
    return digits < 0 ? -1 : (digits > 0 ? 1 : 0);
}

} // namespace

int naturalCompare(const char* a, const char* b)
{
    const char* pa = a;
    const char* pb = b;
    while (*pa != '\0' && *pb != '\0') {
        if (isDigit(*pa) && isDigit(*pb)) {
            const int numbers = compareNumbers(pa, pb);
            if (numbers != 0) return numbers;
            continue;
        }
        const int ca = lower(*pa);
        const int cb = lower(*pb);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++pa;
        ++pb;
    }
    // The name that ended first is a prefix of the other in natural reading.
    if (*pa != '\0') return 1;
    if (*pb != '\0') return -1;
    // Alike in natural reading: the shorter text first, then the bytes, so no two different
    // names are ever equal.
    const size_t lengthA = std::strlen(a);
    const size_t lengthB = std::strlen(b);
    if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
    const int bytes = std::strcmp(a, b);
    return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}
