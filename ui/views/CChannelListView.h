#pragma once
// The channel list: one row per configured channel of every subnet (the second channel of a
// bridged pair has none), five configuration columns and one column per user channel group
// whose cells show and toggle the channel's membership. It shows configuration only; live
// data does not change it.
//
// Change notifications arrive on the model's threads and only post; everything else runs on the
// user-interface thread.
#include <array>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "VorUzu/model/IUcaChangeNotify.h"
#include "document/AppState.h"
#include "document/IPollSubscriber.h"
#include "document/IView.h"
#include "ui/platform/CFormView.h"
#include "ui/toolkit/CListCtrl4Ch.h"
#include "ui/views/CChListCtrlCache.h"
#include "ui/views/ListRowSelection.h"

class CTarnixDoc;
class IDeviceAccess;
class IGroupAccess;
class IPollEngine;
class IPropertyAccess;

namespace ui {
class CPopupMenu;
}

class CChannelListView : public ui::CFormView,
                         public IPollSubscriber,
                         public IView,
                         public IUcaChangeNotify,
                         private ui::CCustomListCtrl::ICellSource {
public:
    using PA = tagPROP_ADDR_BF;

    static constexpr unsigned TEMPLATE_ID = 355;
    static constexpr unsigned LIST_ID = 260;
    static constexpr int CONFIG_COLUMNS = CChListCtrlCache::COLUMNS;

    CChannelListView(CDocumentBase* document, QWidget* parent = nullptr);
    ~CChannelListView() override;

    void onInitialUpdate() override;
    ui::LRESULT onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;

    ui::CListCtrl4Ch& list() const { return *m_pList; }
    CChListCtrlCache& cache() { return *m_cache; }
    bool isColumnShown(int column) const { return m_shown[static_cast<size_t>(column)]; }
    // The group of a list column from 5 on; PA_NONE for other columns.
    PA groupOfColumn(int column) const;

    // ---- IPollSubscriber: the list shows configuration only.
    void onPollData(IMeterDataService::CSetHandle*) override {}
    void onPollCycle() override {}
    uint32_t wordsRead() const override { return 0; }
    // ---- IView
    void onViewChange(IView* sender, int kind, const PA& address) override;
    // ---- IUcaChangeNotify
    void onPropertyChanged(const PA& address, uint32_t reserved) override;
    void onNodeAdded(const PA&) override {}
    void onNodeRemoved(const PA&) override {}

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool getCell(int item, int subItem, std::string& text, int& image) override;
    void declareCommands();
    void setUpList();
    void refill();
    void requestRefill();
    void rebuildGroupColumns();
    std::vector<PA> userGroups();
    void refreshRow(const PA& channel);
    void takeChanges();
    void followSelection();
    // The user chose the row: its channel becomes the document's selection.
    void onRowChosen(int row);
    void onCellClicked(int row, int column);
    void onHeaderRightClick(ui::LPARAM record);
    void initPopup(ui::CPopupMenu& menu);
    void toggleColumn(int column);
    void addGroup();
    void clearGroup();
    void deleteGroup();
    void renameGroup();
    void renameChannel();
    void deleteInEditBox();
    void onHeaderEdited(int column);
    void onCellEdited(int row, int column);
    void configurationChanged();
    void readSettings();
    void writeSettings() const;
    bool isLocked() const;
    PA channelOfRow(int row);
    int message(unsigned stringId, unsigned flags, const char* label = nullptr);

    CTarnixDoc* m_pDoc;
    ui::CListCtrl4Ch* m_pList;
    IDeviceAccess* m_pDevices = nullptr;
    IPropertyAccess* m_pProperties = nullptr;
    IGroupAccess* m_pGroups = nullptr;
    IPollEngine* m_pPollEngine = nullptr;
    std::unique_ptr<CChListCtrlCache> m_cache;
    ListRowSelection m_rowSelection;
    std::unique_ptr<ui::CPopupMenu> m_rowMenu;
    std::unique_ptr<ui::CPopupMenu> m_columnMenu;
    std::unique_ptr<ui::CPopupMenu> m_groupColumnMenu;

    // Settings ("ListViews").
    int m_sortOrder = 3;
    int m_sortColumn = 0;
    bool m_bAscending = true;
    std::array<bool, CONFIG_COLUMNS> m_shown{true, true, true, true, true};

    int m_menuColumn = -1;
    bool m_bFilled = false;
    // The document's mode at the last refill: the rows depend on no other part of its state.
    CAppState::CMode m_filledMode;
    bool m_bSubscribed = false;

    // Changes noticed on the model's threads, taken up on the user-interface thread.
    std::mutex m_changesLock;
    std::set<uint32_t> m_changedRows;
    bool m_bRefillRequested = false;

    CViewRegistration m_registration{this};
};
