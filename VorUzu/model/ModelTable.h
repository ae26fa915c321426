#pragma once
// The static table of every model the hardware may report, and the fixed texts from which type
// texts and default names are taken. Only the device factory reads the model table; its keys
// never leave the program (the factory's key switch turns them into type codes).
#include "VorUzu/model/DeviceType.h"

class IString;

// The key of the first row with the identity's platform id and model number (variant and third
// value are not compared). False when no row matches; key is then unchanged.
bool lookupModelKey(int& key, const tagDEV_MODEL_ID& model);
// The identity of the row with that key.
bool lookupModelDeviceType(tagDEV_MODEL_ID& model, int key);
bool lookupModelNameText(const char*& name, int key);
// Assigns the model name of the row; leaves name as it was when no row has the key.
bool lookupModelName(IString& name, int key);
// False when no row has the key (count untouched) or the row's count is 0 (count becomes 0).
bool lookupModelChannelCount(int& count, int key);

// Texts of the fixed text table; an index outside it gives the text of index 0.
enum EFixedText {
    E_TEXT_RANGE_ERROR = 0,
    E_TEXT_MANUFACTURER = 1,
    E_TEXT_UNKNOWN = 2,
    E_TEXT_SUBNET_LABEL = 3,
    E_TEXT_ZENTO = 4,
};
const char* getStringByIndex(int index);
