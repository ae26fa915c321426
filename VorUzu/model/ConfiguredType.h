#pragma once
// How the information blocks store a type code: as the model identity of its type ("PLFID",
// "MDLID"); older files stored a type number of their own ("devType").
class INode;
class CSTLString;

// Writes the type's platform id and model number, both 0 for a type the factory does not know.
void saveConfiguredType(INode& node, int type, const CSTLString& plfKey, const CSTLString& mdlKey);
// The type code that the element stores.
int loadConfiguredType(INode& node, const CSTLString& plfKey, const CSTLString& mdlKey,
                       const CSTLString& legacyKey);
