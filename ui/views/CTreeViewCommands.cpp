// The configuration tree's context menus, commands and label editing.
#include <QMenu>
#include <QScrollBar>

#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"
#include "res/Strings.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/UiServices.h"
#include "ui/toolkit/CDynEditBox.h"
#include "ui/toolkit/CPopupMenu.h"
#include "ui/views/CTreeCtrlEx.h"
#include "ui/views/CTreeView.h"

namespace {

using PA = tagPROP_ADDR_BF;
using Kind = CObjectTree::EKind;

constexpr unsigned kQuestion = ui::MB_YESNO | ui::MB_ICONQUESTION;
constexpr unsigned kTreeError = ui::MB_OK | ui::MB_ICONSTOP;

// These kinds are headings, not single configured objects. The commands below refer to the folder
// kinds by kind plus PA_ROOT, so the address alone cannot tell them apart.
bool isFolder(int kind)
{
    return kind == Kind::E_ROOT || kind == Kind::E_CHANNEL_GROUPS || kind == Kind::E_POWER_GROUPS ||
           kind == Kind::E_NETWORK;
}

} // namespace

// Several ids share one handler, so every entry for renaming or adding a group follows the same
// rule. Clear and Reconnect get no update rule here; initPopup sets their state from the selected
// node.
void CTreeView::declareCommands()
{
    for (const unsigned id : {res::ID_EDIT_RENAME, res::ID_GROUP_RENAME, res::ID_SUBNET_RENAME}) {
        onCommand(id, [this] { onRename(); });
        onUpdateCommand(id, [this](ui::CmdUI& state) { state.enable(canRename(selectedNode())); });
    }
    for (const unsigned id : {res::ID_POPUP_ADD_GROUP, res::ID_EDIT_ADD_GROUP}) {
        onCommand(id, [this] { onAddGroup(); });
        onUpdateCommand(id, [this](ui::CmdUI& state) { state.enable(canAddGroup(selectedNode())); });
    }
    onCommand(res::ID_EDIT_DELETE, [this] { onDelete(); });
    onUpdateCommand(res::ID_EDIT_DELETE, [this](ui::CmdUI& state) { state.enable(canDelete(selectedNode())); });
    onCommand(res::ID_GROUP_CLEAR, [this] { onClear(); });
    onCommand(res::ID_SUBNET_RECONNECT, [this] { onReconnect(); });
    // The clipboard commands belong to the lists: while the tree has the focus they do nothing.
    for (const unsigned id : {res::ID_EDIT_COPY, res::ID_EDIT_PASTE, res::ID_EDIT_INSERT, res::ID_EDIT_REPLACE})
        onCommand(id, [] {});
}

// The box is modal, and other changes may rebuild the tree while it is open. Callers therefore
// copy the address, kind or name they need beforehand and do not touch a node after a question.
int CTreeView::message(unsigned stringId, unsigned flags, const CSTLString* label)
{
    std::string text = res::loadString(stringId);
    if (label != nullptr) {
        // Only the first %s is replaced, and the label goes in as plain text, so a percent sign
        // inside a label is not taken as a format.
        if (const size_t at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, label->c_str());
    }
    return ui::uiServices().messageBox(text, flags, this);
}

// ---- enable rules ----

bool CTreeView::canRename(const CObjectTree* node)
{
    if (node == nullptr || isLocked() || isFolder(node->m_nKind))
        return false;
    // A subnet's own group is not refused here, although isReadOnlyGroup may bar its deletion;
    // only the all group and the system power group keep their names.
    return !m_pGroups->isAllGroup(node->m_address) && !m_pPwrGroups->isSystemPwrGroup(node->m_address);
}

bool CTreeView::canAddGroup(const CObjectTree* node)
{
    // The null test must come first, because the kind is read from the node right after it.
    return node != nullptr && !isLocked() &&
           (node->m_nKind == Kind::E_CHANNEL_GROUPS || node->m_nKind == Kind::E_POWER_GROUPS) &&
           hasConfiguredDevice();
}

bool CTreeView::canDelete(const CObjectTree* node)
{
    if (node == nullptr || isLocked())
        return false;
    switch (node->m_nKind) {
    case Kind::E_SUBNET:
    case Kind::E_DEVICE:
        return true;
    case Kind::E_CHANNEL_GROUP:
    case Kind::E_POWER_GROUP:
        return !isReadOnlyGroup(node->m_address);
    case Kind::E_GROUP_CHANNEL:
    case Kind::E_GROUP_DEVICE:
        // A member has no rule of its own: the group it is shown under decides, so the same
        // channel can be removable in one group and not in another.
        return !isReadOnlyGroup(groupOf(node)->m_address);
    default:
        // The folders end here, and so do channels shown below a device, which can be taken out of
        // a group but not deleted themselves.
        return false;
    }
}

// ---- context menu ----

void CTreeView::showContextMenu(const QPoint& point)
{
    QTreeWidgetItem* item = m_pTree->hitTest(point);
    const CObjectTree* node = CTreeCtrlEx::nodeOf(item);
    if (node == nullptr) {
        // A click beside all nodes opens no menu and leaves the selection as it is; it is only
        // announced again.
        announceSelection();
        return;
    }
    m_bKeyOrDoubleClick = false;
    // The clicked node must be selected before the menu opens, because initPopup and most commands
    // work on selectedNode(), not on the point clicked.
    selectItem(item);
    // Kept for onReconnect, which takes its subnet from here and not from the selection.
    m_lastRightClicked = node->m_address;
    const PA address = node->m_address;
    // Stays empty for nodes without a menu, such as the all group and the system power group, and
    // then nothing is shown.
    std::optional<EMenu> menu;
    switch (node->m_nKind) {
    case Kind::E_CHANNEL_GROUPS:
        menu = M_CHANNEL_FOLDER;
        break;
    case Kind::E_POWER_GROUPS:
        menu = M_POWER_FOLDER;
        break;
    case Kind::E_CHANNEL_GROUP:
        if (!m_pGroups->isAllGroup(address))
            menu = m_pGroups->isSubnetGroup(address) ? M_READ_ONLY : M_CHANNEL_GROUP;
        break;
    case Kind::E_GROUP_CHANNEL:
        menu = isReadOnlyGroup(groupOf(node)->m_address) ? M_READ_ONLY : M_GROUP_CHANNEL;
        break;
    case Kind::E_POWER_GROUP:
        if (!m_pPwrGroups->isSystemPwrGroup(address))
            menu = m_pPwrGroups->isSubnetPwrGroup(address) ? M_READ_ONLY : M_POWER_GROUP;
        break;
    case Kind::E_GROUP_DEVICE:
        menu = isReadOnlyGroup(groupOf(node)->m_address) ? M_READ_ONLY : M_GROUP_DEVICE;
        break;
    case Kind::E_SUBNET:
        menu = M_SUBNET;
        break;
    case Kind::E_DEVICE:
        menu = M_DEVICE;
        break;
    case Kind::E_CHANNEL:
        menu = M_READ_ONLY;
        break;
    default:
        break;
    }
    // The point is in the coordinates of the tree's viewport, while the menu is placed relative to
    // this view.
    if (menu)
        m_menus[*menu]->show(*this, m_pTree->viewport()->mapTo(this, point));
}

void CTreeView::initPopup(ui::CPopupMenu& menu)
{
    const CObjectTree* node = selectedNode();
    if (node == nullptr || menu.menu() == nullptr)
        return;
    const bool locked = isLocked();
    // Each entry starts from the lock alone. Adding and clearing a group narrow that answer
    // further, while Reconnect replaces it.
    for (const QAction* action : menu.menu()->actions()) {
        const unsigned id = ui::commandIdOf(action);
        bool enabled = !locked;
        if (id == res::ID_SUBNET_RECONNECT) {
            // The start value -1 matches neither accepted state. Reconnect is enabled only online,
            // when the state can be read and is 0 or 1; a state of 2 leaves it disabled.
            int state = -1;
            enabled = m_pDoc->getMode() == CAppState::CMode(CAppState::CMode::ONLINE) &&
                      m_pProperties->getProperty(makePA(node->m_address, I_CONN_STATE), state) &&
                      (state == 0 || state == 1);
        } else if (id == res::ID_POPUP_ADD_GROUP) {
            enabled = enabled && hasConfiguredDevice();
        } else if (id == res::ID_GROUP_CLEAR) {
            // A group without members has nothing to clear.
            enabled = enabled && !node->m_children.empty();
        }
        if (id != 0)
            menu.enableMenuItem(id, enabled);
    }
}

// ---- commands ----

void CTreeView::onRename()
{
    if (!isLocked())
        beginLabelEdit(m_pTree->currentItem());
}

CSTLString CTreeView::nextGroupName(int kind) const
{
    CSTLString name;
    // Takes the lowest free number: with Group 1 and Group 3 present the result is Group 2. Only
    // names of the same kind count, so a channel group and a power group may both be Group 1. The
    // search covers the tree as last built, not the facade.
    for (int number = 1;; ++number) {
        name.format("Group %d", number);
        if (m_root.find(name, kind) == nullptr)
            return name;
    }
}

// Reports a failure itself, so callers only have to stop on an empty result. It does not rebuild
// the tree; the caller has to do that before the new group has a node.
std::optional<CTreeView::PA> CTreeView::createGroup(bool power)
{
    PA group = PA_NONE;
    const CSTLString name = nextGroupName(power ? Kind::E_POWER_GROUP : Kind::E_CHANNEL_GROUP);
    const bool created = power ? m_pPwrGroups->addPwrGroup(name, group) : m_pGroups->addGroup(name, group);
    if (!created) {
        message(res::IDS_FAILED_CREATE_GROUP, kTreeError);
        return std::nullopt;
    }
    return group;
}

void CTreeView::onAddGroup()
{
    const CObjectTree* node = selectedNode();
    if (node == nullptr || (node->m_nKind != Kind::E_CHANNEL_GROUPS && node->m_nKind != Kind::E_POWER_GROUPS))
        return;
    const bool power = node->m_nKind == Kind::E_POWER_GROUPS;
    const std::optional<PA> group = createGroup(power);
    if (!group)
        return;
    const NodeRef created{power ? Kind::E_POWER_GROUP : Kind::E_CHANNEL_GROUP, *group};
    // The rebuild comes first, since the new group has no node or item to edit until then. The
    // node is then looked up by kind and address, and itemOf makes its item if the branch has none
    // yet.
    configurationChanged(created);
    if (CObjectTree* found = findNode(m_root, created))
        beginLabelEdit(itemOf(*found));
}

void CTreeView::onDelete()
{
    // Read-only groups and their members are refused by the facade, which the messages report.
    const CObjectTree* node = selectedNode();
    if (node == nullptr || isLocked())
        return;
    const PA address = node->m_address;
    CSTLString name = label(address);
    switch (node->m_nKind) {
    case Kind::E_SUBNET: {
        if (message(res::IDS_DO_WANT_DELETE_SELECTED, kQuestion) != ui::IDYES)
            return;
        CSTLVector<PA> bridges;
        // Counted after the question, so the number reflects any change made while the box was
        // open.
        m_pDevices->getBridges(bridges, PA_ROOT);
        if (bridges.size() == 1) {
            // The last subnet takes every group with it.
            CSTLVector<PA> powerGroups;
            m_pPwrGroups->getPwrGroups(powerGroups);
            // The loop runs over a list fetched beforehand, so removing groups does not shift the
            // index. A group that refuses removal is passed over.
            for (int32_t i = 0; i < powerGroups.size(); ++i)
                m_pPwrGroups->removePwrGroup(powerGroups[i]);
            CSTLVector<PA> channelGroups;
            m_pGroups->getGroups(channelGroups);
            for (int32_t i = 0; i < channelGroups.size(); ++i)
                m_pGroups->removeGroup(channelGroups[i]);
        }
        // The subnet's node disappears, so the network folder above it is selected instead.
        if (m_pDevices->removeBridge(address))
            configurationChanged(NodeRef{Kind::E_NETWORK, PA_ROOT});
        return;
    }
    case Kind::E_DEVICE: {
        // The question lets other changes in, which may rebuild the tree: nothing of the node is
        // read after it.
        const PA bridge = node->m_pParent->m_address;
        // The second test runs only after a Yes, so any other answer leaves the device in place.
        // Its subnet is selected afterwards.
        if (message(res::IDS_DO_WANT_REMOVE_DEVICE, kQuestion, &name) == ui::IDYES &&
            m_pDevices->removeDevice(address))
            configurationChanged(NodeRef{Kind::E_SUBNET, bridge});
        return;
    }
    case Kind::E_CHANNEL_GROUP:
    case Kind::E_POWER_GROUP: {
        const bool power = node->m_nKind == Kind::E_POWER_GROUP;
        // Refused before the question, so the user is not asked to confirm something that cannot
        // happen. A refusal by the facade itself gives the same message further down.
        if (isReadOnlyGroup(address)) {
            message(res::IDS_THIS_GROUP_READ_ONLY, kTreeError);
            return;
        }
        if (message(res::IDS_DO_WANT_DELETE_GROUP, kQuestion, &name) != ui::IDYES)
            return;
        const bool removed = power ? m_pPwrGroups->removePwrGroup(address) : m_pGroups->removeGroup(address);
        if (!removed)
            message(res::IDS_THIS_GROUP_READ_ONLY, kTreeError);
        else
            configurationChanged(NodeRef{power ? Kind::E_POWER_GROUPS : Kind::E_CHANNEL_GROUPS, PA_ROOT});
        return;
    }
    case Kind::E_GROUP_CHANNEL:
    case Kind::E_GROUP_DEVICE: {
        // Only the membership is removed, without a question. With no modal wait before it, the
        // group's node can still be read up to the rebuild, which selects that group.
        const CObjectTree* group = groupOf(node);
        const bool removed = node->m_nKind == Kind::E_GROUP_CHANNEL
                                 ? m_pGroups->setGroupMember(group->m_address, address, false)
                                 : m_pPwrGroups->removePwrGroupMember(group->m_address, address);
        if (!removed)
            message(res::IDS_THIS_GROUP_READ_ONLY, kTreeError);
        else
            configurationChanged(NodeRef{group->m_nKind, group->m_address});
        return;
    }
    default:
        return;
    }
}

void CTreeView::onClear()
{
    const CObjectTree* node = selectedNode();
    if (node == nullptr || (node->m_nKind != Kind::E_CHANNEL_GROUP && node->m_nKind != Kind::E_POWER_GROUP))
        return;
    // Copied: the question below may see the tree rebuilt.
    const PA group = node->m_address;
    const int kind = node->m_nKind;
    const bool power = kind == Kind::E_POWER_GROUP;
    CSTLString name = label(group);
    // The three kinds of protected group are told apart here only to give each its own message;
    // all are turned away before the question.
    if (m_pGroups->isAllGroup(group)) {
        message(res::IDS_ALL_GROUP_WHICH_READ, kTreeError);
        return;
    }
    if (m_pPwrGroups->isSystemPwrGroup(group)) {
        message(res::IDS_SYSTEM_GROUP_WHICH_READ, kTreeError);
        return;
    }
    if (m_pGroups->isSubnetGroup(group) || m_pPwrGroups->isSubnetPwrGroup(group)) {
        message(res::IDS_GROUP_SUBNET_GROUP_WHICH, kTreeError, &name);
        return;
    }
    if (message(res::IDS_DO_WANT_CLEAR_GROUP, kQuestion, &name) != ui::IDYES)
        return;
    CSTLVector<PA> members;
    if (power)
        m_pPwrGroups->getPwrGroupMembers(members, group);
    else
        m_pGroups->getGroupMembers(members, group);
    for (int32_t i = 0; i < members.size(); ++i) {
        const bool removed = power ? m_pPwrGroups->removePwrGroupMember(group, members[i])
                                   : m_pGroups->setGroupMember(group, members[i], false);
        // Stops at the first refusal, so the message appears once. The rebuild below still runs
        // because earlier members are already gone: if the third of five is refused, two have been
        // removed and three remain.
        if (!removed) {
            message(res::IDS_NAMED_GROUP_READ_ONLY, kTreeError, &name);
            break;
        }
    }
    configurationChanged(NodeRef{kind, group});
}

void CTreeView::onReconnect()
{
    // The handler is empty until setReconnectHandler is called, and the last right-clicked node
    // need not be a subnet; in either case nothing happens.
    if (m_reconnect && isBridgeAddr(m_lastRightClicked))
        m_reconnect(m_lastRightClicked);
}

// ---- label editing ----

bool CTreeView::beginLabelEdit(QTreeWidgetItem* item)
{
    const CObjectTree* node = CTreeCtrlEx::nodeOf(item);
    // One edit at a time: the flag stays set after a saved edit until onLabelEdited has run, so no
    // new box can open in between.
    if (node == nullptr || m_bLabelEditing || isLocked())
        return false;
    const PA address = node->m_address;
    QString text = item->text(0);
    switch (node->m_nKind) {
    case Kind::E_SUBNET:
    case Kind::E_CHANNEL_GROUP:
    case Kind::E_POWER_GROUP:
        if (m_pGroups->isAllGroup(address) || m_pPwrGroups->isSystemPwrGroup(address))
            return false;
        break;
    case Kind::E_GROUP_DEVICE:
    case Kind::E_DEVICE:
        break;
    case Kind::E_GROUP_CHANNEL:
    case Kind::E_CHANNEL:
        // The box shows the channel's own label, not the formatted text.
        text = QString::fromUtf8(label(address).c_str());
        break;
    default:
        return false;
    }
    // Scrolled first, because the rectangle read next depends on the scroll position.
    m_pTree->scrollToItem(item);
    QRect area = m_pTree->visualItemRect(item);
    area.setLeft(area.left() + m_pTree->iconSize().width() + 2);
    // Keeps short names editable by giving the box room. With an item from 50 to 90 and an icon 16
    // wide, the left edge becomes 68 and the right edge 188.
    area.setRight(std::max(area.right(), area.left() + 120));
    m_pEditBox = new ui::CDynEditBox(text, handle(), kTreeControlId, m_pTree->viewport());
    m_pEditBox->setGeometry(area);
    m_pEditBox->show();
    // The kind and address are kept instead of the item or node, because a rebuild during the edit
    // would replace both.
    m_editKind = node->m_nKind;
    m_editAddress = address;
    m_bLabelEditing = true;
    return true;
}

void CTreeView::endLabelEdit(bool save)
{
    if (!m_bLabelEditing || m_pEditBox == nullptr)
        return;
    m_pEditBox->dismiss();
    m_pEditBox->hide();
    m_editText = CSTLString(m_pEditBox->text().toUtf8().constData());
    // The box may still be on the call stack of a focus change; it goes when that is over.
    m_pEditBox->deleteLater();
    // From here a further call returns at the top, even while a saved edit is still waiting for
    // its message.
    m_pEditBox = nullptr;
    m_pTree->setFocus();
    if (!save) {
        m_bLabelEditing = false;
        return;
    }
    // The edit ends apart from the rebuild it causes, which removes the item edited.
    ui::postMessage(handle(), ui::WM_APP_TREE_LABEL_EDITED);
}

void CTreeView::onLabelEdited()
{
    if (!m_bLabelEditing)
        return;
    m_bLabelEditing = false;
    // The node may have gone since the edit began; the new text is then dropped.
    CObjectTree* node = findNode(m_root, NodeRef{m_editKind, m_editAddress});
    if (node == nullptr)
        return;
    m_pProperties->setProperty(makePA(m_editAddress, I_CANVAS_LABEL), m_editText);
    // Runs whether or not the property was accepted, so the tree shows the label the configuration
    // really holds.
    configurationChanged(NodeRef{m_editKind, m_editAddress});
}
