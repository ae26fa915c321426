// Dragging channels, devices, subnets and groups of the configuration tree into groups. The
// drag is made by hand (the mouse held, a picture of the item following it, the tree scrolling
// near its edges), as the tree's own rules decide what a drop does.
#include <algorithm>
#include <set>

#include <QLabel>

#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"
#include "ui/platform/UiServices.h"
#include "ui/views/CTreeCtrlEx.h"
#include "ui/views/CTreeView.h"

namespace {

using PA = tagPROP_ADDR_BF;
using Kind = CObjectTree::EKind;

constexpr unsigned kInformation = ui::MB_OK | ui::MB_ICONINFORMATION;

bool isChannelKind(int kind)
{
    return kind == Kind::E_GROUP_CHANNEL || kind == Kind::E_CHANNEL || kind == Kind::E_MEMBER_CHANNEL;
}

bool isDeviceKind(int kind)
{
    return kind == Kind::E_GROUP_DEVICE || kind == Kind::E_DEVICE || kind == Kind::E_MEMBER_DEVICE;
}

PA deviceOfChannel(const PA& channel) { return withChannel(channel, 0); }

} // namespace

// Starts a drag only for an unlocked tree and a draggable kind; otherwise it returns false with no
// member changed. The kind also sets m_bMove, which picks the cursor in retarget and, for
// E_GROUP_CHANNEL and E_GROUP_DEVICE only, lets a drop take the item out of its old group.
bool CTreeView::beginDrag(QTreeWidgetItem* item)
{
    const CObjectTree* node = CTreeCtrlEx::nodeOf(item);
    if (node == nullptr || isLocked())
        return false;
    switch (node->m_nKind) {
    case Kind::E_SUBNET:
    case Kind::E_CHANNEL_GROUP:
    case Kind::E_POWER_GROUP:
    case Kind::E_DEVICE:
    case Kind::E_CHANNEL:
        m_bMove = false;
        m_bCtrlToggles = false;
        break;
    case Kind::E_GROUP_CHANNEL:
    case Kind::E_GROUP_DEVICE:
        m_bMove = false;
        m_bCtrlToggles = true;
        break;
    case Kind::E_MEMBER_DEVICE:
    case Kind::E_MEMBER_CHANNEL:
        m_bMove = true;
        m_bCtrlToggles = false;
        break;
    default:
        return false;
    }
    m_pDragItem = item;
    const QRect area = m_pTree->visualItemRect(item);
    // The indentation added here is taken back in retarget, so the picture sits half the item's
    // width left of the pointer and half its height above. With indentation 20 and an item of 100
    // by 18 the hot spot is (70, 9); a pointer at (200, 50) puts the picture at (150, 41).
    m_dragHotSpot = QPoint(m_pTree->indentation() + area.width() / 2, area.height() / 2);
    m_pDragImage = new QLabel(m_pTree->viewport());
    m_pDragImage->setText(item->text(0));
    m_pDragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pDragImage->setStyleSheet("background: rgba(255, 255, 255, 160); color: rgba(0, 0, 0, 160);");
    m_pDragImage->adjustSize();
    m_pDragImage->move(area.topLeft());
    m_pDragImage->show();
    m_bDragging = true;
    return true;
}

// Looks at the target alone. Whether the dragged item suits it is settled by the drop methods, so
// an allowed cursor can still end in no change, as with a childless subnet over a group.
bool CTreeView::isDropFolderOrUserGroup(const CObjectTree* node)
{
    if (node == nullptr)
        return false;
    switch (node->m_nKind) {
    case Kind::E_CHANNEL_GROUPS:
    case Kind::E_POWER_GROUPS:
        return true;
    case Kind::E_CHANNEL_GROUP:
    case Kind::E_POWER_GROUP:
        return !isReadOnlyGroup(node->m_address);
    default:
        return false;
    }
}

void CTreeView::retarget(const QPoint& point)
{
    m_lastDragPoint = point;
    m_pDropItem = m_pTree->hitTest(point);
    m_pTree->setDropHighlight(m_pDropItem);
    if (m_pDragImage != nullptr)
        m_pDragImage->move(point - m_dragHotSpot + QPoint(m_pTree->indentation(), 0));
    const QCursor cursor = isDropFolderOrUserGroup(CTreeCtrlEx::nodeOf(m_pDropItem))
                               ? (m_bMove ? m_moveCursor : m_copyCursor)
                               : QCursor(Qt::ForbiddenCursor);
    m_pTree->viewport()->setCursor(cursor);
}

void CTreeView::dragMove(const QPoint& point)
{
    if (!m_bDragging)
        return;
    // Each move cancels the pending scroll step and arms it again only inside a margin, so leaving
    // the margin ends the scrolling.
    stopTimer(ui::IDT_AUTOSCROLL);
    retarget(point);
    const int height = m_pTree->viewport()->height();
    // The upper margin is tested first. Were the margin 10 in a viewport 300 high, y up to 9 would
    // give -1 (up), y from 290 would give 1 (down), and 10 to 289 would give 0.
    m_autoScrollDirection = point.y() < kAutoScrollMargin ? -1 : point.y() >= height - kAutoScrollMargin ? 1 : 0;
    if (m_autoScrollDirection != 0)
        setTimer(ui::IDT_AUTOSCROLL, kAutoScrollMs);
}

void CTreeView::onAutoScroll()
{
    if (!m_bDragging || m_autoScrollDirection == 0) {
        stopTimer(ui::IDT_AUTOSCROLL);
        return;
    }
    // An unchanged first visible item after the step means the tree can scroll no further; the
    // timer then stops until the next dragMove within a margin.
    const QTreeWidgetItem* firstBefore = m_pTree->firstVisibleItem();
    if (m_pDragImage != nullptr)
        m_pDragImage->hide();
    m_pTree->scrollOneLine(m_autoScrollDirection < 0);
    if (m_pDragImage != nullptr)
        m_pDragImage->show();
    if (m_pTree->firstVisibleItem() == firstBefore)
        stopTimer(ui::IDT_AUTOSCROLL);
    else
        retarget(m_lastDragPoint);
}

// Takes down what beginDrag and retarget put up, but leaves m_pDragItem, which drop clears itself.
void CTreeView::endDrag()
{
    stopTimer(ui::IDT_AUTOSCROLL);
    m_autoScrollDirection = 0;
    delete m_pDragImage;
    m_pDragImage = nullptr;
    m_pTree->viewport()->unsetCursor();
    m_pTree->setDropHighlight(nullptr);
    m_bDragging = false;
}

void CTreeView::drop(const QPoint& point)
{
    QTreeWidgetItem* draggedItem = m_pDragItem;
    // The drag ends before a handler runs, as handlers open message boxes: the picture, the cursor
    // and the scroll timer must not stay alive during them.
    endDrag();
    m_pDragItem = nullptr;
    QTreeWidgetItem* targetItem = m_pTree->hitTest(point);
    const CObjectTree* dragged = CTreeCtrlEx::nodeOf(draggedItem);
    const CObjectTree* target = CTreeCtrlEx::nodeOf(targetItem);
    if (dragged != nullptr && target != nullptr && targetItem != draggedItem) {
        switch (target->m_nKind) {
        case Kind::E_CHANNEL_GROUPS:
            dropOnChannelFolder(*dragged);
            break;
        case Kind::E_CHANNEL_GROUP:
            if (!isReadOnlyGroup(target->m_address))
                dropOnChannelGroup(*dragged, *target);
            break;
        case Kind::E_POWER_GROUPS:
            dropOnPowerFolder(*dragged);
            break;
        case Kind::E_POWER_GROUP:
            if (!isReadOnlyGroup(target->m_address))
                dropOnPowerGroup(*dragged, *target);
            break;
        default:
            break;
        }
    }
    // By now a handler's message box may have let the tree be rebuilt, so dragged, target and both
    // items must not be read from here on.
    m_pTree->setFocus();
}

// ---- what a dragged item stands for ----

void CTreeView::collectChannels(const CObjectTree& node, std::vector<PA>& channels)
{
    // Channels are added in tree order without a check for repeats; addChannelsToGroup counts a
    // repeat as already a member.
    if (isChannelKind(node.m_nKind)) {
        channels.push_back(node.m_address);
        return;
    }
    // E_DEVICE is left out because the lookup below searches for that very kind: a network device
    // without channels would find itself and recurse without end.
    if (node.m_children.empty() && node.m_nKind != Kind::E_DEVICE) {
        // A member without children of its own (a device in a power group) stands for the
        // item of the same address in the network.
        CObjectTree* network = m_root.findTopLevel(Kind::E_NETWORK);
        if (const CObjectTree* same = findNode(*network, NodeRef{Kind::E_DEVICE, node.m_address}))
            collectChannels(*same, channels);
        return;
    }
    for (const auto& child : node.m_children)
        collectChannels(*child, channels);
}

// Each device is listed once, in the order first met: channels 1 and 2 of one device add a single
// entry. Device nodes carry the address needed, so there is no network lookup as in
// collectChannels.
void CTreeView::collectDevices(const CObjectTree& node, std::vector<PA>& devices) const
{
    const auto addOnce = [&devices](const PA& device) {
        if (std::find(devices.begin(), devices.end(), device) == devices.end())
            devices.push_back(device);
    };
    if (isChannelKind(node.m_nKind)) {
        addOnce(deviceOfChannel(node.m_address));
        return;
    }
    if (isDeviceKind(node.m_nKind)) {
        addOnce(node.m_address);
        return;
    }
    for (const auto& child : node.m_children)
        collectDevices(*child, devices);
}

// Returns how many channels were added and how many were members already; one that setGroupMember
// refuses counts in neither. With A in the group, the list A, B, B gives {1, 2}, as B joins
// members once added.
std::pair<int, int> CTreeView::addChannelsToGroup(const PA& group, const std::vector<PA>& channels)
{
    CSTLVector<PA> list;
    m_pGroups->getGroupMembers(list, group);
    std::set<PA> members;
    for (int32_t i = 0; i < list.size(); ++i)
        members.insert(list[i]);
    int added = 0;
    int already = 0;
    for (const PA& channel : channels) {
        if (members.count(channel) != 0)
            ++already;
        else if (m_pGroups->setGroupMember(group, channel, true) && members.insert(channel).second)
            ++added;
    }
    return {added, already};
}

std::pair<int, int> CTreeView::addDevicesToPwrGroup(const PA& group, const std::vector<PA>& devices)
{
    CSTLVector<PA> list;
    m_pPwrGroups->getPwrGroupMembers(list, group);
    std::set<PA> members;
    for (int32_t i = 0; i < list.size(); ++i)
        members.insert(list[i]);
    int added = 0;
    int already = 0;
    for (const PA& device : devices) {
        if (members.count(device) != 0)
            ++already;
        else if (m_pPwrGroups->addPwrGroupMember(group, device) && members.insert(device).second)
            ++added;
    }
    return {added, already};
}

// The group is looked up by reference after the change is announced, so no earlier node is relied
// on; if it is not found, only the label edit is left out.
void CTreeView::finishGroupCreatedByDrop(const NodeRef& group)
{
    configurationChanged(group);
    if (CObjectTree* found = findNode(m_root, group))
        beginLabelEdit(itemOf(*found));
}

// ---- drops ----

const CObjectTree* CTreeView::findAfterModalWait(const NodeRef& ref)
{
    // A message box runs the event loop: a change that arrives meanwhile rebuilds the tree and
    // frees every node taken before it. What was dragged is found again by what it stands for,
    // or it is gone.
    return findNode(m_root, ref);
}

void CTreeView::dropOnChannelFolder(const CObjectTree& dragged)
{
    if (dragged.m_nKind == Kind::E_ROOT || dragged.m_nKind == Kind::E_NETWORK)
        return;
    // Copied before the question, because dragged may be freed while the box is open.
    const NodeRef draggedRef{dragged.m_nKind, dragged.m_address};
    if (message(res::IDS_ADD_TO_NEW_GROUP, ui::MB_OKCANCEL | ui::MB_ICONQUESTION) != ui::IDOK)
        return;
    const CObjectTree* again = findAfterModalWait(draggedRef);
    if (again == nullptr)
        return;
    // The channels are copied out as addresses before createGroup, and the node is not read after
    // it. An item without channels still leads to a new, empty group.
    std::vector<PA> channels;
    collectChannels(*again, channels);
    const std::optional<PA> group = createGroup(false);
    if (!group)
        return;
    addChannelsToGroup(*group, channels);
    finishGroupCreatedByDrop(NodeRef{Kind::E_CHANNEL_GROUP, *group});
}

void CTreeView::dropOnChannelGroup(const CObjectTree& dragged, const CObjectTree& target)
{
    // Taken by value, as target may be freed during the message boxes below.
    const PA group = target.m_address;
    const NodeRef groupRef{Kind::E_CHANNEL_GROUP, group};
    if (isChannelKind(dragged.m_nKind)) {
        const PA channel = dragged.m_address;
        // A channel already in the target stops here, even in a move. Dropping one on its own
        // group therefore does not reach the removal below, which would take it out of that group.
        if (addChannelsToGroup(group, {channel}).second != 0) {
            message(res::IDS_CHANNEL_ALREADY_MEMBER_GROUP, kInformation);
            return;
        }
        // groupOf needs dragged itself, which is still valid as no message box has run on this
        // path.
        if (m_bMove && dragged.m_nKind == Kind::E_GROUP_CHANNEL)
            m_pGroups->setGroupMember(groupOf(&dragged)->m_address, channel, false);
        configurationChanged(groupRef);
        return;
    }
    const bool groupOfItems = dragged.m_nKind == Kind::E_SUBNET || dragged.m_nKind == Kind::E_CHANNEL_GROUP ||
                              dragged.m_nKind == Kind::E_POWER_GROUP;
    const CObjectTree* source = &dragged;
    if (groupOfItems) {
        const NodeRef draggedRef{dragged.m_nKind, dragged.m_address};
        if (dragged.m_children.empty() ||
            message(res::IDS_ADD_DEVICE_CHANNELS_CHANNEL, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
            return;
        source = findAfterModalWait(draggedRef);
        if (source == nullptr)
            return;
    } else if (!isDeviceKind(dragged.m_nKind)) {
        return;
    }
    std::vector<PA> channels;
    collectChannels(*source, channels);
    const auto [added, already] = addChannelsToGroup(group, channels);
    // This box may free source as well; only the copied groupRef is used after it.
    if (already != 0)
        message(res::IDS_ONE_OR_MORE_CHANNELS, kInformation);
    if (added != 0)
        configurationChanged(groupRef);
}

void CTreeView::dropOnPowerFolder(const CObjectTree& dragged)
{
    if (dragged.m_nKind == Kind::E_ROOT || dragged.m_nKind == Kind::E_NETWORK)
        return;
    const NodeRef draggedRef{dragged.m_nKind, dragged.m_address};
    if (message(res::IDS_ADD_TO_NEW_GROUP, ui::MB_OKCANCEL | ui::MB_ICONQUESTION) != ui::IDOK)
        return;
    const CObjectTree* again = findAfterModalWait(draggedRef);
    if (again == nullptr)
        return;
    // As in dropOnChannelFolder, but a dragged channel brings in its whole device, and createGroup
    // is asked for a power group with true.
    std::vector<PA> devices;
    collectDevices(*again, devices);
    const std::optional<PA> group = createGroup(true);
    if (!group)
        return;
    addDevicesToPwrGroup(*group, devices);
    finishGroupCreatedByDrop(NodeRef{Kind::E_POWER_GROUP, *group});
}

void CTreeView::dropOnPowerGroup(const CObjectTree& dragged, const CObjectTree& target)
{
    const PA group = target.m_address;
    const NodeRef groupRef{Kind::E_POWER_GROUP, group};
    if (isDeviceKind(dragged.m_nKind) || isChannelKind(dragged.m_nKind)) {
        // Power groups hold devices, so dragging channel 3 of a device adds the device, or reports
        // it if it is a member already.
        const PA device = isChannelKind(dragged.m_nKind) ? deviceOfChannel(dragged.m_address) : dragged.m_address;
        if (addDevicesToPwrGroup(group, {device}).second != 0) {
            message(res::IDS_DEVICE_ALREADY_MEMBER_GROUP, kInformation);
            return;
        }
        // The removal comes after the check above, so a device dropped on its own group stays in
        // it.
        if (m_bMove && dragged.m_nKind == Kind::E_GROUP_DEVICE)
            m_pPwrGroups->removePwrGroupMember(groupOf(&dragged)->m_address, device);
        configurationChanged(groupRef);
        return;
    }
    const bool withChildren = (dragged.m_nKind == Kind::E_SUBNET || dragged.m_nKind == Kind::E_POWER_GROUP) &&
                              !dragged.m_children.empty();
    if (!withChildren && dragged.m_nKind != Kind::E_CHANNEL_GROUP)
        return;
    const NodeRef draggedRef{dragged.m_nKind, dragged.m_address};
    if (message(res::IDS_ADD_DEVICE_POWER_GROUP, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return;
    const CObjectTree* again = findAfterModalWait(draggedRef);
    if (again == nullptr)
        return;
    std::vector<PA> devices;
    collectDevices(*again, devices);
    // Two channels of device 5 and one of device 6 in a channel group make two devices here, so
    // each is counted once.
    const auto [added, already] = addDevicesToPwrGroup(group, devices);
    if (already != 0)
        message(res::IDS_ONE_OR_MORE_DEVICES, kInformation);
    if (added != 0)
        configurationChanged(groupRef);
}
