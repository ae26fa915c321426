/*
 * Resolves a model identity to a key by scanning a constant table, and a key back to the identity,
 * name or channel count of its row. The look-ups by key all go through findRow, while
 * lookupModelKey compares platform id and model number itself. Nothing here changes after start,
 * so calls need no order. A second, smaller table serves fixed texts by index.
 */
#include "VorUzu/model/ModelTable.h"

#include <iterator>

#include "core/STLString.h"

namespace {

// One row per model the hardware may report. The series name and the board texts of the
// hardware catalogue are not kept: nothing reads them.
struct SModelRow {
    int32_t platformId;
    int32_t modelNumber;
    int32_t thirdValue;
    int32_t variant;
    const char* modelName;
    int32_t channelCount;
    // Each row has its own key, 0 to 32, but not in row order: key 27 follows key 11. A key must
    // therefore be searched for, never used as a position.
    int key;
};

// Searched in row order: rows repeating an earlier platform id and model number are never the
// answer to an identity.
constexpr SModelRow MODEL_TABLE[] = {
    {1, 0, 0, 0, "P1 InBoard", 0, 0},
    {1, 0, 0, 4, "P1 InBoard", 0, 1},
    {1, 1, 0, 0, "M70:4", 4, 2},
    {1, 2, 0, 0, "M50:4", 4, 3},
    {1, 3, 0, 0, "M34:4", 4, 4},
    {1, 4, 0, 0, "M18:4", 4, 5},
    {1, 5, 0, 0, "VT100 Prototype", 4, 6},
    {1, 6, 0, 4, "M90:4", 4, 7},
    {1, 1, 0, 4, "M70:4", 4, 8},
    {1, 2, 0, 4, "M50:4", 4, 9},
    {1, 3, 0, 4, "M34:4", 4, 10},
    {1, 4, 0, 4, "M18:4", 4, 11},
    {1, 100, 0, 0, "P21 Prod.test.system", 0, 27},
    {3, 1, 0, 0, "RBX-24E", 0, 28},
    {4, 0, 0, 0, "P34 InBoard", 0, 12},
    {4, 1, 0, 0, "M26:8V", 8, 13},
    {4, 2, 0, 0, "M14:8V", 8, 14},
    {4, 3, 0, 0, "M14:4V", 4, 15},
    {4, 4, 0, 0, "M7:4V", 4, 16},
    {4, 5, 0, 0, "M30:8V", 8, 17},
    {4, 100, 0, 1, "M26:8 RT", 8, 18},
    {5, 0, 0, 0, "P38 InBoard", 0, 19},
    {5, 1, 0, 0, "VT8500", 2, 20},
    {5, 2, 0, 0, "VT4500", 2, 21},
    {5, 3, 0, 0, "VT7000Q", 4, 22},
    {5, 4, 0, 1, "VT6000", 2, 23},
    {5, 5, 0, 1, "VT2500", 2, 24},
    {5, 6, 0, 2, "VT4000Q", 4, 25},
    {5, 7, 0, 0, "VT9500", 2, 26},
    {1, 201, 0, 0, "Zento6.8Q", 4, 29},
    {1, 202, 0, 0, "Zento4.8Q", 4, 30},
    {1, 201, 0, 4, "Zento6.8Q", 4, 31},
    {1, 202, 0, 4, "Zento4.8Q", 4, 32},
};
// Adding or dropping a row stops the build until this count is changed with it.
static_assert(std::size(MODEL_TABLE) == 33);

const SModelRow* findRow(int key)
{
    for (const SModelRow& row : MODEL_TABLE) {
        if (row.key == key)
            return &row;
    }
    return nullptr;
}

// The order must match EFixedText, whose values are the positions in this array.
constexpr const char* FIXED_TEXTS[] = {
    "CODING ERROR - String index is out of range !!!",
    "Harvik AB",
    "Unknown",
    "Subnet %d",
    "Zento Audio",
};

} // namespace

bool lookupModelKey(int& key, const tagDEV_MODEL_ID& model)
{
    for (const SModelRow& row : MODEL_TABLE) {
        // Platform 1 with model 1 and variant 4 gives key 2, from the earlier M70:4 row, not key
        // 8.
        if (row.platformId == model.platformId && row.modelNumber == model.modelNumber) {
            key = row.key;
            return true;
        }
    }
    return false;
}

bool lookupModelDeviceType(tagDEV_MODEL_ID& model, int key)
{
    const SModelRow* row = findRow(key);
    if (!row)
        return false;
    // This gives the row's own variant, so going there and back can change the key: key 8 gives
    // {1, 1, 0, 4}, which lookupModelKey turns into key 2.
    model = {row->platformId, row->modelNumber, row->thirdValue, row->variant};
    return true;
}

bool lookupModelNameText(const char*& name, int key)
{
    const SModelRow* row = findRow(key);
    if (!row)
        return false;
    // The pointer refers to a string literal, so it stays valid for the whole run and must not be
    // freed.
    name = row->modelName;
    return true;
}

bool lookupModelName(IString& name, int key)
{
    const char* text = nullptr;
    if (!lookupModelNameText(text, key))
        return false;
    name.assign(text);
    return true;
}

bool lookupModelChannelCount(int& count, int key)
{
    const SModelRow* row = findRow(key);
    if (!row)
        return false;
    count = row->channelCount;
    // The count is written before it is tested: key 0 sets it to 0 and returns false, while an
    // unknown key returned earlier without touching it.
    return count != 0;
}

const char* getStringByIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(FIXED_TEXTS)))
        index = E_TEXT_RANGE_ERROR;
    // The text comes back unformatted: index 3 still contains its %d, which the caller has to fill
    // in.
    return FIXED_TEXTS[index];
}
