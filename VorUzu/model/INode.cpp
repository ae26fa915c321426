/*
 * Writes a list as one setUInt32 call per value; an empty list writes nothing.
 */
#include "VorUzu/model/INode.h"

#include <charconv>

void INode::setNumberedUInt32s(const CSTLString& prefix, std::span<const uint32_t> values)
{
    CSTLString name;
    for (std::size_t position = 0; position < values.size(); ++position) {
        // A 64-bit position has at most 20 digits, so to_chars cannot run out of room.
        char digits[24];
        *std::to_chars(digits, digits + sizeof digits - 1, position).ptr = '\0';
        name = prefix;
        name.append(digits);
        setUInt32(name, values[position]);
    }
}
