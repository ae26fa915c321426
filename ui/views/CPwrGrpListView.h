#pragma once
// The power-group list, the upper pane of the power view: one row per power group (the system
// group, one per subnet, then the user's). Choosing a row makes its group the document's
// selection and the device list below show its devices; the On and Off cells switch every
// device of the group; user groups are added, renamed, cleared and deleted here.
//
// Threads: change notifications only post; everything else runs on the user-interface thread.
#include <memory>

#include "VorUzu/model/IUcaChangeNotify.h"
#include "document/IPollSubscriber.h"
#include "document/IView.h"
#include "ui/platform/CFormView.h"
#include "ui/toolkit/CCustomListCtrl.h"
#include "ui/views/CListCtrl4PwrGrp.h"
#include "ui/views/CPwrGrpListCtrlCache.h"
#include "ui/views/ListRowSelection.h"

class CDeviceListView;
class CTarnixDoc;
class IDeviceAccess;
class IPollEngine;
class IPropertyAccess;
class IPwrGroupAccess;
class QMenu;

class CPwrGrpListView : public ui::CFormView,
                        public IPollSubscriber,
                        public IView,
                        public IUcaChangeNotify,
                        private ui::CCustomListCtrl::ICellSource {
public:
    using PA = tagPROP_ADDR_BF;

    static constexpr unsigned TEMPLATE_ID = 355;
    static constexpr unsigned LIST_ID = 260;
    static constexpr unsigned MENU_SUBNET_GROUP = 480;
    static constexpr unsigned MENU_USER_GROUP = 482;

    CPwrGrpListView(CDocumentBase* document, QWidget* parent = nullptr);
    ~CPwrGrpListView() override;

    void onInitialUpdate() override;

    // The device list that shows the chosen group's devices; not owned, may be null.
    void setDeviceList(CDeviceListView* list) { m_pDeviceList = list; }
    // Selects the row as the user's choice: its group becomes the document's selection.
    bool selectRow(int row);
    bool isCommandEnabled(unsigned id);

    CListCtrl4PwrGrp& list() { return *m_list; }
    CPwrGrpListCtrlCache* cache() { return m_cache.get(); }

    // ---- IPollSubscriber: the list shows configuration only
    void onPollData(IMeterDataService::CSetHandle*) override {}
    void onPollCycle() override {}
    uint32_t wordsRead() const override { return 0; }
    // ---- IView
    void onViewChange(IView* sender, int kind, const PA& address) override;
    // ---- IUcaChangeNotify
    void onPropertyChanged(const PA& address, uint32_t reserved) override;
    void onNodeAdded(const PA&) override {}
    void onNodeRemoved(const PA&) override {}

    ui::LRESULT onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;

protected:
    void onDraw(ui::Dc& dc) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool getCell(int item, int subItem, std::string& text, int& image) override;
    void setUpList();
    void postUpdate();
    void rebuildList();
    void followSelection();
    void onCellClick(int row, int column);
    // The user chose the row: its group becomes the document's selection.
    void onRowChosen(int row);
    void onContextMenu(const QPoint& point);
    void updatePopupMenu(QMenu& menu, unsigned menuId);
    void setSortColumn(int column);
    void onMouse(unsigned message, ui::WPARAM buttons, ui::LPARAM point);
    void pressCell(int row, int column, bool pressed);
    void switchMembers(const PA& group, bool on);
    void addPowerGroup();
    void renameGroup();
    void onEditEnded(int row);
    void deleteGroup();
    void clearGroup();
    void layoutControls();
    PA groupOfRow(int row) const;
    std::string labelOf(const PA& group) const;
    bool isLocked() const;
    bool selectedRow(int& row) const;
    int message(const std::string& text, unsigned flags);

    CTarnixDoc* m_pDoc;
    IDeviceAccess* m_pDevAccess = nullptr;
    IPropertyAccess* m_pPropAccess = nullptr;
    IPwrGroupAccess* m_pPwrAccess = nullptr;
    IPollEngine* m_pPollEngine = nullptr;
    CListCtrl4PwrGrp* m_list;  // the template's list, owned by the view as its child
    std::unique_ptr<CPwrGrpListCtrlCache> m_cache;
    ListRowSelection m_rowSelection;
    CDeviceListView* m_pDeviceList = nullptr;
    bool m_bInitialised = false;
    bool m_bSubscribed = false;
    bool m_bEditing = false;
    int m_clickedColumn = 0;
    int m_pressedRow = -1;
    int m_pressedColumn = -1;
    int m_sortKey = 0;
    int m_sortColumn = 0;
    bool m_bAscending = true;
    CViewRegistration m_registration{this};
};
