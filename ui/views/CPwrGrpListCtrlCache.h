#pragma once
// The rows of the power-group list: one per power group with three cells (name, "On", "Off"),
// the system power group first, then the subnet power groups, then the user's groups, each run
// in the chosen order. Every operation runs under the cache's own lock; the list's rebuild only
// tries it (tryLock) and comes back later when it is busy.
#include <cstdint>

#include "ui/views/CSortedRowCache.h"

class IDeviceAccess;
class IPropertyAccess;
class IPwrGroupAccess;

class CPwrGrpListCtrlCache : public CSortedRowCache {
public:
    enum ECell : int { CELL_NAME = 0, CELL_ON = 1, CELL_OFF = 2, CELL_COUNT = 3 };
    enum EImage : int32_t { IMG_PRESSED = 1, IMG_RELEASED = 2, IMG_GROUP = 7 };

    CPwrGrpListCtrlCache(IDeviceAccess* devices, IPropertyAccess* properties, IPwrGroupAccess* groups);
    ~CPwrGrpListCtrlCache() override;

    // Refills the group's row; false without one, else whether a cell changed.
    bool refreshRow(const PA& group);
    // The pressed or released look of an On or Off cell; true when it changed.
    bool setCellPressed(int32_t index, int column, bool pressed);

private:
    bool fillRow(CListCtrlRow& row, const PA& group) override;
    int compareRows(const CListCtrlRow* a, const CListCtrlRow* b) const override;

    IPropertyAccess* m_pProperties;
    IPwrGroupAccess* m_pGroups;
};
