#pragma once
// The base of every dialog that lets the operator pick RBX-24E bridges found on the local
// network (connect, reconnect, upload, bridge passwords). Showing the dialog queries the
// network through the document's facade; the found bridges are listed by subnet number with
// their IP address, firmware version and device count, and the operator ticks bridges under
// three rules: only compatible versions, one bridge per subnet number, at most 62 bridges.
// What OK does with the ticked set is the derived dialog's; the base never connects anything.
//
// Every network call runs off the user-interface thread behind the wait window, so the
// program keeps painting while a bridge takes its time to answer. During the query only the
// list and the buttons that act on it wait: Cancel and Escape close the dialog at once, and the
// modal run returns as soon as the query has (its few seconds are bounded); one query runs at
// a time.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "VorUzu/model/PhysBridgeInfo.h"
#include "ui/platform/CDialog.h"

class CTarnixDoc;
namespace ui {
class CCustomListCtrl;
class ImageList;
}

class CBridgeSelectionDlg : public ui::CDialog {
public:
    static constexpr std::size_t MAX_BRIDGES = 62;

    // Pictures of the list's image list, in its order.
    enum Image : int {
        IMG_BLANK = 0,
        IMG_TICKED = 1,
        IMG_UNTICKED = 2,
        IMG_LOCKED = 3,
        IMG_UNLOCKED = 4,
        IMG_DUPLICATE = 5,
        IMG_INCOMPATIBLE = 6,
        IMG_VERSION_MARK = 7,
    };

    CBridgeSelectionDlg(unsigned templateId, CTarnixDoc* document, QWidget* parent);
    ~CBridgeSelectionDlg() override;

    // What the dialog holds (row i shows bridge i); for the derived dialogs and tests.
    const std::vector<CPhysBridgeInfo>& foundBridges() const { return m_bridges; }
    // Subnet number -> ticked row.
    const std::map<uint32_t, int>& selection() const { return m_selection; }
    ui::CCustomListCtrl* bridgeList() const { return m_list; }
    bool isSelectAllMode() const { return m_selectAllMode; }

    // The operator toggles one row (click or Space); false for a row out of range.
    virtual bool SelectBridgeRow(int row);

protected:
    // Called after a successful query and fill; the base ticks what selectAllBridges ticks.
    virtual bool preselectBridges();
    // Fills the found bridges; false when nothing usable was found.
    virtual bool QueryBridges();

    bool onInitDialog() override;
    void onCancel() override;
    ui::LRESULT onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    void onRefresh();
    void onToggleAll();
    void fillBridgeRows();
    void selectAllBridges();
    void deselectAllBridges();
    void updateSelectionImages();
    void setRowTicked(int row, bool ticked);
    bool isDuplicateSubnet(int row) const;
    void sortBridgesBySubnet();
    void disableButtons();
    void updateButtons();
    void setSelectAllCaption(bool selectAll);
    void clearBridgeList();
    // Ticks the row under its subnet number and brings it into view.
    void tickAndShow(int row);

    CTarnixDoc* document() const { return m_document; }
    std::vector<CPhysBridgeInfo>& bridges() { return m_bridges; }
    std::map<uint32_t, int>& selectionMap() { return m_selection; }
    static uint32_t subnetOf(const CPhysBridgeInfo& bridge) { return static_cast<uint32_t>(bridge.m_nSubnet); }
    // Whether the document lets an OK or Cancel go ahead (leaving an operations lock).
    bool operationsUnlocked();

private:
    ui::CCustomListCtrl* m_list = nullptr;
    std::vector<CPhysBridgeInfo> m_bridges;
    std::map<uint32_t, int> m_selection;
    CTarnixDoc* m_document;
    std::shared_ptr<ui::ImageList> m_images;
    bool m_selectAllMode = true;
    bool m_initialised = false;
    bool m_querying = false;
    // Answers the last query refused because it had found as many bridges as the network can
    // hold: the list was cut, and the operator is told so.
    uint32_t m_refusedAnswers = 0;
};
