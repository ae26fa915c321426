#pragma once
// The configuration tree: the navigation pane that shows the whole configuration of the
// document (channel groups with their channels, power groups with their devices, and the
// network with its subnets, devices and channels). The user selects what the other views show,
// renames nodes in place, creates, clears and deletes groups, deletes subnets and devices and
// drags channels and devices into groups. It reads and changes the configuration only through
// the document's facade.
//
// Change notifications arrive on the model's threads and only post; everything else runs on
// the user-interface thread. After each change the tree makes, it rebuilds itself selecting the
// node changed and tells the other views (IView, kind 1).
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCursor>
#include <QIcon>

#include "VorUzu/model/IUcaChangeNotify.h"
#include "document/IView.h"
#include "ui/platform/CView.h"
#include "ui/views/CObjectTree.h"
#include "ui/views/ObjectTreeWriter.h"
#include "ui/views/TreeItemStates.h"
#include "ui/views/TreeNetworkFacts.h"

class CTarnixDoc;
class CTreeCtrlEx;
class IDeviceAccess;
class IGroupAccess;
class IPropertyAccess;
class IPwrGroupAccess;
class QLabel;
class QTreeWidgetItem;

namespace ui {
class CDynEditBox;
class CPopupMenu;
} // namespace ui

class CTreeView : public ui::CView, public IView, public IUcaChangeNotify {
public:
    using PA = tagPROP_ADDR_BF;

    static constexpr unsigned kTemplateId = 387;
    static constexpr unsigned kTreeControlId = 338;
    static constexpr int kAutoScrollMargin = 15;
    static constexpr unsigned kAutoScrollMs = 100;

    // Subscribes to the document's change notifications at once. The frame's keys keep working
    // while the tree has the focus: its shortcuts reach the frame without the tree passing them on.
    CTreeView(CTarnixDoc* document, QWidget* parent = nullptr);
    ~CTreeView() override;

    // The dialog's initialisation: colours, facade, image list, the tree built and the stored
    // selection restored.
    void onInitialUpdate() override;
    ui::LRESULT onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;
    // The size of the pane's dialog template, which the docking bar starts with.
    QSize sizeHint() const override;

    // The frame's reconnect queue, which the subnet's Reconnect command feeds.
    void setReconnectHandler(std::function<void(const PA& bridge)> handler) { m_reconnect = std::move(handler); }

    CTreeCtrlEx& treeCtrl() const { return *m_pTree; }
    const CObjectTree& objectTree() const { return m_root; }
    PA getCurrentSelection() const { return m_selection; }
    bool isLabelEditing() const { return m_bLabelEditing; }
    bool isDragging() const { return m_bDragging; }
    bool isMoveDrag() const { return m_bMove; }
    ui::CDynEditBox* labelEditBox() const { return m_pEditBox; }

    // Starts editing the label of the item, on the tree's rules; false when refused.
    bool beginLabelEdit(QTreeWidgetItem* item);

    // ---- IView
    void onViewChange(IView* sender, int kind, const PA& address) override;
    // ---- IUcaChangeNotify
    void onPropertyChanged(const PA& address, uint32_t reserved) override;
    void onNodeAdded(const PA& address) override;
    void onNodeRemoved(const PA& address) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A node of the tree as a rebuild finds it again.
    struct NodeRef {
        int kind;
        PA address;
    };
    enum EMenu { M_CHANNEL_FOLDER, M_POWER_FOLDER, M_CHANNEL_GROUP, M_READ_ONLY, M_POWER_GROUP,
                 M_GROUP_DEVICE, M_SUBNET, M_DEVICE, M_GROUP_CHANNEL, M_NETWORK, M_COUNT };

    // ---- building (CTreeView.cpp)
    void declareCommands();
    void buildImageList();
    // Builds the model under the root, from the network as last read and the groups.
    void buildModel(CObjectTree& root);
    // Writes the model node by node in the tree's order, from the network as last read
    // (readNetwork) and the groups, read now; a check that finds the model reshaped stops early.
    void writeModel(ObjectTreeWriter& out, CObjectTree& root);
    void buildTree();
    void rebuildKeepingState(std::optional<NodeRef> select);
    CObjectTree* findNode(CObjectTree& from, const NodeRef& ref) const;
    // The first node recorded selected, in the tree's order; null when none.
    CObjectTree* findRecordedSelection(CObjectTree& node) const;

    // ---- the control's items, made a branch at a time (CTreeView.cpp)
    // Empties the control. Its items read their nodes: it is emptied before the nodes go.
    void clearControl();
    // Fills the emptied control from the model: the root's branch and every branch recorded
    // open, opened.
    void fillControl();
    // The item of the node, and those of its children when the node is to be open (the root,
    // or recorded open).
    QTreeWidgetItem* makeItem(CObjectTree& node);
    QIcon iconOf(const CObjectTree& node) const;
    // Shows the node's new name and picture on its item, if it has one.
    void showChange(const ObjectTreeWriter::Change& change);
    bool opensWhenMade(const CObjectTree& node) const;
    void addChildItems(CObjectTree& node);
    // Makes the items of the node's children, unless made, under its item (which the control
    // holds), opening those recorded open.
    void makeChildItems(CObjectTree& node);
    // Opens the node's item and those below it, as far as they are recorded open.
    void openRecorded(CObjectTree& node);
    // The node's item, made with the items of every branch above it; those branches are not
    // opened.
    QTreeWidgetItem* itemOf(CObjectTree& node);
    static bool hasChildItems(const CObjectTree& node);
    void relabel(CObjectTree& node);
    void addChannelGroups(ObjectTreeWriter& out, CObjectTree& folder);
    void addPowerGroups(ObjectTreeWriter& out, CObjectTree& folder);
    void addNetwork(ObjectTreeWriter& out, CObjectTree& folder);
    // Reads the subnets, their devices and channels into m_facts, in the order the network
    // shows them.
    void readNetwork();
    // A channel's label and whether it is bridged, as the network read found them.
    struct ChannelShown {
        const char* label;
        bool bridged;
    };
    ChannelShown channelShown(const PA& channel);
    void sortByLabel(std::vector<PA>& addresses);
    CSTLString label(const PA& node);
    // The node's label read into the view's own text, which the next read replaces: reading
    // the whole configuration copies no name it does not keep.
    const CSTLString& readLabel(const PA& node);
    bool isBridged(const PA& channel);
    int groupImage(const PA& group);
    static int channelImage(const PA& channel, bool bridged);
    // The channel's letters and label, in a text of the view's own that the next call replaces.
    const CSTLString& channelText(const PA& channel, bool bridged, const char* label);
    void restoreSelection();
    // Selects, without announcing it, the item of a selection made elsewhere.
    void followSelection();
    // Whether every branch above the item is open.
    static bool isShown(const QTreeWidgetItem* item);
    void selectItem(QTreeWidgetItem* item);
    void onSelectionChanged(QTreeWidgetItem* item);
    void switchToDetailsFor(const CObjectTree* node);
    void announceSelection();
    void configurationChanged(std::optional<NodeRef> select);

    // ---- rules shared by menus, commands, editing and dragging
    bool isLocked() const;
    bool isReadOnlyGroup(const PA& address);
    bool hasConfiguredDevice();
    CObjectTree* selectedNode() const;
    const CObjectTree* groupOf(const CObjectTree* member) const;

    // ---- menus and commands (CTreeViewCommands.cpp)
    void showContextMenu(const QPoint& point);
    void initPopup(ui::CPopupMenu& menu);
    bool canDelete(const CObjectTree* node);
    bool canRename(const CObjectTree* node);
    bool canAddGroup(const CObjectTree* node);
    void onRename();
    void onAddGroup();
    void onDelete();
    void onClear();
    void onReconnect();
    std::optional<PA> createGroup(bool power);
    CSTLString nextGroupName(int kind) const;
    // Shows a string of the table (its %s replaced by the label) and returns the answer.
    int message(unsigned stringId, unsigned flags, const CSTLString* label = nullptr);

    // ---- label editing (CTreeViewCommands.cpp)
    void endLabelEdit(bool save);
    void onLabelEdited();

    // ---- drag and drop (CTreeViewDragDrop.cpp)
    bool beginDrag(QTreeWidgetItem* item);
    void dragMove(const QPoint& point);
    void onAutoScroll();
    void drop(const QPoint& point);
    void endDrag();
    bool isDropFolderOrUserGroup(const CObjectTree* node);
    void dropOnChannelFolder(const CObjectTree& dragged);
    void dropOnChannelGroup(const CObjectTree& dragged, const CObjectTree& group);
    void dropOnPowerFolder(const CObjectTree& dragged);
    void dropOnPowerGroup(const CObjectTree& dragged, const CObjectTree& group);
    void collectChannels(const CObjectTree& node, std::vector<PA>& channels);
    void collectDevices(const CObjectTree& node, std::vector<PA>& devices) const;
    void retarget(const QPoint& point);
    // Adds the channels not yet in the group; the numbers added and already there.
    std::pair<int, int> addChannelsToGroup(const PA& group, const std::vector<PA>& channels);
    std::pair<int, int> addDevicesToPwrGroup(const PA& group, const std::vector<PA>& devices);
    void finishGroupCreatedByDrop(const NodeRef& group);
    // The node of the reference in the tree as it is after a modal wait; null when it is gone.
    const CObjectTree* findAfterModalWait(const NodeRef& ref);

    CTarnixDoc* m_pDoc;
    CTreeCtrlEx* m_pTree;
    std::vector<QIcon> m_icons;  // by the tree's image index
    CObjectTree m_root;
    // The open branches and the selection, as the last rebuild recorded them; a branch whose
    // items are made later opens as recorded.
    TreeItemStates m_states;
    std::array<std::unique_ptr<ui::CPopupMenu>, M_COUNT> m_menus;
    PA m_selection = PA_ROOT;
    std::function<void(const PA&)> m_reconnect;
    // Where each read of the configuration leaves a label and a channel's text.
    CSTLString m_readLabel;
    CSTLString m_readText;
    TreeNetworkFacts m_facts;

    // Drag state.
    QTreeWidgetItem* m_pDragItem = nullptr;
    QTreeWidgetItem* m_pDropItem = nullptr;
    QLabel* m_pDragImage = nullptr;
    QPoint m_dragHotSpot;
    QPoint m_lastDragPoint;
    QCursor m_copyCursor;
    QCursor m_moveCursor;
    std::optional<QPoint> m_pressPoint;
    QTreeWidgetItem* m_pPressItem = nullptr;
    bool m_bDragging = false;
    bool m_bCtrlToggles = false;
    bool m_bMove = false;
    int m_autoScrollDirection = 0;  // -1 up, 1 down

    // Label editing.
    ui::CDynEditBox* m_pEditBox = nullptr;
    int m_editKind = 0;
    PA m_editAddress;
    CSTLString m_editText;
    bool m_bLabelEditing = false;

    bool m_bKeyOrDoubleClick = true;
    bool m_bAnnounceSelection = true;
    PA m_lastRightClicked = PA_NONE;
    int m_deviceSortType = 3;
    bool m_bDeviceSortAscending = true;

    IDeviceAccess* m_pDevices = nullptr;
    IGroupAccess* m_pGroups = nullptr;
    IPwrGroupAccess* m_pPwrGroups = nullptr;
    IPropertyAccess* m_pProperties = nullptr;

    // Changes noticed on the model's threads, taken up on the user-interface thread.
    std::atomic<bool> m_rebuildPending{false};
    std::atomic<bool> m_relabelPending{false};
    bool m_bSubscribed = false;

    CViewRegistration m_registration{this};
};
