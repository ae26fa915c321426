/*
 * Finds a free group name by collecting the labels in use, and fills names into message formats.
 */
#include "ui/views/ListNames.h"

#include <set>

#include "document/IPropertyAccess.h"

CSTLString nextGroupName(IPropertyAccess& properties, const IVector<tagPROP_ADDR_BF>& groups)
{
    std::set<std::string> taken;
    for (int32_t i = 0; i < groups.size(); ++i)
        taken.insert(nodeLabel(properties, groups[i]));
    CSTLString name;
    // With "Group 1" and "Group 3" taken this returns "Group 2"; the labels are finite, so a free
    // number turns up.
    for (int number = 1;; ++number) {
        name.format("Group %d", number);
        if (taken.count(name.c_str()) == 0)
            return name;
    }
}

std::string nodeLabel(IPropertyAccess& properties, const tagPROP_ADDR_BF& node)
{
    CSTLString label;
    properties.getProperty(makePA(node, I_CANVAS_LABEL), label);
    return label.c_str();
}

std::string withName(std::string_view format, const std::string& name)
{
    CSTLString text;
    // A string_view need not end in a null character, hence the copy.
    text.format(std::string(format).c_str(), name.c_str());
    return text.c_str();
}
