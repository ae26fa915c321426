#pragma once
// The row cache behind every owner-data list (devices, channels, power groups): per shown node
// the ready-made texts and images of its cells, and the order in which the rows are shown.
//
// The cache is itself the row order (element i is the address of the row shown at i); beside it
// a map from address to row owns the rows. A row may be filed without being shown yet: the
// derived cache decides where a new row goes. The base takes no lock; each derived cache that
// the poll thread touches guards it with its own.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "VorUzu/model/PhysDevInfo.h"
#include "VorUzu/model/PropAddr.h"
#include "core/STLVector.h"
#include "ui/views/CListCtrlObject.h"

class CListCtrlRow {
public:
    class CListCtrlObjectVec : public CSTLVector<CListCtrlObject> {
    public:
        ~CListCtrlObjectVec() override = default;
    };

    // A row of a configured node.
    explicit CListCtrlRow(const tagPROP_ADDR_BF& key) : m_key(key), m_bInConfig(true) {}
    // A row of a physical device outside the configuration.
    CListCtrlRow() = default;
    virtual ~CListCtrlRow() = default;
    CListCtrlRow(const CListCtrlRow&) = delete;
    CListCtrlRow& operator=(const CListCtrlRow&) = delete;

    // Sets the cell's text and image, growing the row as needed; true when the cell changed.
    bool setCell(int column, const char* text, int32_t image);
    // The cell's text and image; false, and nothing given, past the row's cells.
    bool getCell(int column, std::string& text, int& image) const;

    CListCtrlObjectVec m_cells;
    tagPROP_ADDR_BF m_key;
    CPhysDevInfo m_physInfo;
    bool m_bInConfig = false;
    bool m_bPresent = false;
};

class CListCtrlCache : public CSTLVector<tagPROP_ADDR_BF> {
public:
    using PA = tagPROP_ADDR_BF;

    CListCtrlCache() = default;
    ~CListCtrlCache() override;
    CListCtrlCache(const CListCtrlCache&) = delete;
    CListCtrlCache& operator=(const CListCtrlCache&) = delete;

    // The display index of the first row shown for the address, or -1. Searches through the
    // vector's own (overridable) size and element operations.
    virtual int32_t findRow(const PA& address);
    // The row filed under the address; with create, a new one when there is none (filed, not
    // shown). created (may be null) tells whether this call made it.
    virtual CListCtrlRow* getRow(const PA& address, bool create, bool* created);
    // Deletes the row filed under the address and takes the address's first place out of the
    // order.
    virtual void removeRow(const PA& address);
    // Deletes the row shown at the position and takes the position out of the order.
    virtual void eraseAt(int32_t position);
    // Empties the order and deletes every row.
    virtual void clearRows();

    // The number of filed rows.
    size_t filedRowCount() const { return m_rows.size(); }

private:
    std::map<uint32_t, std::unique_ptr<CListCtrlRow>> m_rows;
};
