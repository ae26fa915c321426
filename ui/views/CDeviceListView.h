#pragma once
// The device list: one row per configured device of every subnet (or of one power group) and,
// online, one row per physical device that no configured device is bound to. Ten fixed
// columns show the configured device beside its physical counterpart; while the list shows
// the system power group, one more column per user power group shows and toggles membership.
// It is the main view "Device list" and the lower pane of the power view.
//
// Threads: the poll thread only tries the row cache's lock and asks for repaints; change
// notifications only post; everything else runs on the user-interface thread.
#include <memory>
#include <vector>

#include <QFrame>

#include "VorUzu/model/IUcaChangeNotify.h"
#include "document/IPollSubscriber.h"
#include "document/IView.h"
#include "ui/platform/CFormView.h"
#include "ui/toolkit/CListCtrl4Node.h"
#include "ui/views/CDevListCtrlCache.h"
#include "ui/views/ListRowSelection.h"

class CTarnixDoc;
class QMenu;
class IDeviceAccess;
class IPollEngine;
class IPropertyAccess;
class IPwrGroupAccess;

class CDeviceListView : public ui::CFormView,
                        public IPollSubscriber,
                        public IView,
                        public IUcaChangeNotify,
                        public ui::CListCtrl4Node::IDragAndDropCtrl,
                        private ui::CCustomListCtrl::ICellSource {
public:
    using PA = tagPROP_ADDR_BF;

    static constexpr unsigned TEMPLATE_ID = 358;
    static constexpr int FIXED_COLUMNS = 10;
    // Images of the power-group columns.
    static constexpr int IMG_MEMBER = 26;
    static constexpr int IMG_NOT_MEMBER = 27;
    // Context menus: a row, a configuration column, a power-group column, a physical device.
    static constexpr unsigned MENU_ROW = 469;
    static constexpr unsigned MENU_COLUMN = 470;
    static constexpr unsigned MENU_POWER_GROUP_COLUMN = 473;
    static constexpr unsigned MENU_PHYSICAL_DEVICE = 459;

    CDeviceListView(CDocumentBase* document, QWidget* parent = nullptr);
    ~CDeviceListView() override;

    void onInitialUpdate() override;

    // Shows the devices of that power group; PA_NONE shows every device of every subnet.
    void setPowerGroup(const PA& group);
    PA getPowerGroup() const { return m_powerGroup; }
    // Selects, focuses and shows the row; false past the item count.
    bool selectRow(int row);
    // The rule by which every command of the list is enabled.
    bool isCommandEnabled(unsigned id);

    ui::CListCtrl4Node& list() { return *m_list; }
    CDevListCtrlCache* cache() { return m_cache.get(); }
    // The clipboard: the device last copied or cut (PA_NONE when none) and whether it was cut.
    PA clipboardDevice() const { return m_clipboard; }
    bool clipboardIsCut() const { return m_bClipboardCut; }

    // ---- IPollSubscriber
    void onPollData(IMeterDataService::CSetHandle* set) override;
    void onPollCycle() override {}
    // The rows' live images come from the indicator words alone.
    uint32_t wordsRead() const override { return IMeterDataService::READS_INDICATOR_WORDS; }
    // ---- IView
    void onViewChange(IView* sender, int kind, const PA& address) override;
    // ---- IUcaChangeNotify
    void onPropertyChanged(const PA& address, uint32_t reserved) override;
    void onNodeAdded(const PA&) override {}
    void onNodeRemoved(const PA&) override {}
    // ---- CListCtrl4Node::IDragAndDropCtrl
    bool canDrag(int row) override;
    bool canDrop(int sourceRow, int targetRow) override;
    void drop(int sourceRow, int targetRow) override;

    ui::LRESULT onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;

protected:
    void onDraw(ui::Dc& dc) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct SSettings {
        int sortKey = 0;
        int sortColumn = 0;
        bool ascending = true;
        bool showName = true;
        bool showOn = true;
        bool showPowerGroup = true;
        bool showModel = true;
        bool showSerial = true;
        bool showRack = false;
        bool showDevice = true;
    };

    // ---- the list (CDeviceListView.cpp)
    bool getCell(int item, int subItem, std::string& text, int& image) override;
    void setUpList();
    void rebuildList();
    // The turn of the posted rebuild: the next one, or the one after the window system's events
    // that wait behind the turn posting it.
    enum class RebuildTurn : ui::WPARAM { next = 0, afterWindowEvents = 1 };
    void postRebuild(RebuildTurn turn = RebuildTurn::next);
    void rebuildPowerGroupColumns();
    void applyColumnVisibility();
    void sortByColumn(int column);
    void followSelection();
    // The user chose the row: its configured device becomes the document's selection.
    void onRowChosen(int row);
    void refreshRow(const PA& device);
    void toggleConfiguredPower(int row, int column);
    void bindPhysicalDevice(int sourceRow, int targetRow);
    void layoutControls();
    void readSettings();
    void writeSettings() const;
    void showContextMenu(unsigned menuId, const QPoint& globalPosition);
    void onHeaderRightClick(ui::LPARAM record);
    bool isOnline() const;
    bool isLocked() const;
    // The device of the row at the selection mark; false when there is none.
    bool selectedRow(int& row) const;
    CListCtrlRow* rowAt(int row) const;
    PA deviceOfRow(int row) const;
    std::string deviceName(const PA& device) const;
    // The power group of a list column from 10 on; PA_NONE for other columns.
    PA powerGroupOfColumn(int column) const;
    int message(const std::string& text, unsigned flags);

    // ---- the commands (CDeviceListCommands.cpp)
    void registerCommands();
    void copyDevice(bool cut);
    void pasteDevice();
    void insertClipboardDevice();
    void insertNewDevice();
    void replaceWithNewDevice();
    void pasteToSubnet();
    void addNewDevice();
    void addPhysicalDevice();
    void disconnectPhysicalDevice();
    void deleteDevice();
    void renameDevice();
    void addPowerGroup();
    void clearPowerGroup();
    void deletePowerGroup();
    void renamePowerGroup();
    void onHeaderEdited(int column);
    void onCellEdited(int row, int column);
    void togglePowerGroupMembership(int row, int column);
    void toggleColumnSetting(unsigned id);
    bool isColumnCommandChecked(unsigned id) const;
    void updatePopupMenu(QMenu& menu, unsigned menuId);
    // After a change: every view told, the list rebuilt, the device's row and the document's
    // selection set to it.
    void afterChange(const PA& device);
    void clearClipboardIf(const PA& device);
    // A cut device's row is shown ghosted until it is pasted or the clipboard changes.
    void showClipboardLook();

    CTarnixDoc* m_pDoc;
    IDeviceAccess* m_pDevAccess = nullptr;
    IPropertyAccess* m_pPropAccess = nullptr;
    IPwrGroupAccess* m_pPwrAccess = nullptr;
    IPollEngine* m_pPollEngine = nullptr;
    std::unique_ptr<ui::CListCtrl4Node> m_list;
    std::unique_ptr<CDevListCtrlCache> m_cache;
    std::unique_ptr<ListRowSelection> m_rowSelection;
    QFrame* m_frames[3] = {nullptr, nullptr, nullptr};
    std::vector<PA> m_powerGroupColumns;
    PA m_powerGroup = PA_NONE;
    PA m_clipboard = PA_NONE;
    bool m_bClipboardCut = false;
    SSettings m_settings;
    int m_rightClickedColumn = -1;
    bool m_bEditing = false;
    bool m_bInitialised = false;
    // A rebuild waits in the message queue.
    bool m_bRebuildPosted = false;
    bool m_bSubscribed = false;
    CViewRegistration m_registration{this};
};
