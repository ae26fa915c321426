#pragma once
// One typed value written to a storing archive or read from a loading one, so that a payload's
// field list is written once for both directions.
#include "core/IArchive.h"

#include <cstddef>

template <typename T>
bool transfer(IArchive& archive, T& value)
{
    const int32_t result = archive.isStoring() ? (archive << value) : (archive >> value);
    return result == IArchive::AR_OK;
}

// Several fields in order; stops at the first that fails.
template <typename... T>
bool transferAll(IArchive& archive, T&... values)
{
    return (transfer(archive, values) && ...);
}

// The version at the head of a payload object: written as given; on reading, anything other
// than the expected version fails.
template <typename T>
bool transferVersion(IArchive& archive, T version)
{
    T stored = version;
    return transfer(archive, stored) && stored == version;
}

// A fixed array of fields, element by element.
template <typename T, size_t N>
bool transferArray(IArchive& archive, T (&array)[N])
{
    for (T& value : array)
        if (!transfer(archive, value))
            return false;
    return true;
}
