#pragma once
// The names the list views give and show: the name of a group they make, a node's label, and a
// message with a name in it.
#include <string>
#include <string_view>

#include "VorUzu/model/PropAddr.h"
#include "core/IVector.h"
#include "core/STLString.h"

class IPropertyAccess;

// "Group n" with the smallest n from 1 that none of the groups has as its label (compared
// exactly).
CSTLString nextGroupName(IPropertyAccess& properties, const IVector<tagPROP_ADDR_BF>& groups);
// The node's label; empty when it has none.
std::string nodeLabel(IPropertyAccess& properties, const tagPROP_ADDR_BF& node);
// The format's %s replaced by the name.
std::string withName(std::string_view format, const std::string& name);
