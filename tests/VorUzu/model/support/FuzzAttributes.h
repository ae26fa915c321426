#pragma once
// Attributes of a configuration element taken from a fuzz input: the values one after the other,
// each ended by a 0 byte, one per key in turn; a value starting with 0x01 leaves its attribute
// out. A text the document does not take stays out, as it would from a file it could not be.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/STLString.h"
#include "document/XMLDocument.h"

namespace modeltest {

template <std::size_t N>
void fillAttributes(INode& node, const char* const (&keys)[N], const uint8_t*& data, const uint8_t* end)
{
    for (const char* key : keys) {
        const uint8_t* stop = data;
        while (stop < end && *stop != 0)
            ++stop;
        const std::string value(data, stop);
        data = stop < end ? stop + 1 : end;
        if (!value.empty() && value[0] == '\x01')
            continue;
        try {
            node.setString(key, CSTLString(value.c_str()));
        } catch (const CXMLDocument::CXMLOperationFailureException&) {
            // left out
        }
    }
}

} // namespace modeltest
