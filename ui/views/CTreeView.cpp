#include "ui/views/CTreeView.h"

#include <algorithm>
#include <mutex>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>

#include "VorUzu/model/CfgDevInfo.h"
#include "document/INetworkSession.h"
#include "document/NaturalCompare.h"
#include "document/SortPropAddr.h"
#include "document/TarnixDoc.h"
#include "res/ProgramImages.h"
#include "res/ResourceIds.h"
#include "ui/platform/DialogTemplate.h"
#include "ui/platform/ImageList.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CPopupMenu.h"
#include "ui/toolkit/TreeImageList.h"
#include "ui/views/CTreeCtrlEx.h"
#include "ui/views/CTreeItem.h"
#include "ui/views/ObjectTreeWriter.h"

namespace {

using PA = tagPROP_ADDR_BF;
using Kind = CObjectTree::EKind;

constexpr int kTreeBackgroundColour = 1017;
constexpr int kGroupImageProperty = 27;
constexpr int kFolderImage = 203;
constexpr int kNetworkImage = 200;
constexpr int kSubnetImage = 204;
constexpr int kDeviceImage = 205;
constexpr int kNoImage = 202;
constexpr int kChannelImage = 300;
constexpr int kBridgedOddImage = 301;
constexpr int kBridgedEvenImage = 302;
constexpr unsigned kCopyCursor = 267;
constexpr unsigned kMoveCursor = 299;

std::vector<PA> toVector(const CSTLVector<PA>& list)
{
    std::vector<PA> out;
    out.reserve(static_cast<size_t>(list.size()));
    for (int32_t i = 0; i < list.size(); ++i)
        out.push_back(list[i]);
    return out;
}

char channelLetter(uint32_t channel) { return static_cast<char>(64 + channel); }

} // namespace

CTreeView::CTreeView(CTarnixDoc* document, QWidget* parent)
    : CView(document, parent),
      m_pDoc(document),
      m_pTree(new CTreeCtrlEx(this)),
      m_copyCursor(res::programCursor(kCopyCursor)),
      m_moveCursor(res::programCursor(kMoveCursor))
{
    m_root.m_strName = "Configuration";
    constexpr std::array<unsigned, M_COUNT> menuIds{
        res::IDR_GROUP_FOLDER_POPUP,     res::IDR_GROUP_FOLDER_POPUP, res::IDR_CHANNEL_GROUP_POPUP,
        res::IDR_READ_ONLY_GROUP_POPUP,  res::IDR_POWER_GROUP_POPUP,  res::IDR_POWER_GROUP_DEVICE_POPUP,
        res::IDR_SUBNET_POPUP,           res::IDR_SUBNET_DEVICE_POPUP, res::IDR_GROUP_CHANNEL_POPUP,
        res::IDR_NETWORK_POPUP};
    for (size_t i = 0; i < menuIds.size(); ++i) {
        m_menus[i] = std::make_unique<ui::CPopupMenu>();
        m_menus[i]->loadMenu(menuIds[i]);
    }
    // The tree adds devices through the frame's Edit menu and replaces none.
    m_menus[M_SUBNET]->deleteMenuItem(res::ID_EDIT_ADD_DEVICE);
    m_menus[M_DEVICE]->deleteMenuItem(res::ID_EDIT_REPLACE);

    m_pTree->setObjectName("configurationTree");
    m_pTree->viewport()->installEventFilter(this);
    m_pTree->installEventFilter(this);
    connect(m_pTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { onSelectionChanged(current); });
    // A branch gets its items when it is first opened, by the user, the keyboard or the tree.
    connect(m_pTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (CObjectTree* node = CTreeCtrlEx::nodeOf(item))
            makeChildItems(*node);
    });
    declareCommands();
    m_bSubscribed = m_pDoc->getFacade().network().subscribe(this, PA_ROOT);
}

CTreeView::~CTreeView()
{
    if (m_bSubscribed)
        m_pDoc->getFacade().network().unsubscribeAll(this);
    // The control's items read their nodes: they go before the model.
    clearControl();
}

void CTreeView::onInitialUpdate()
{
    m_pTree->setBackgroundColour(ui::toQColor(ui::getBitmapPool()->getColor(kTreeBackgroundColour)));
    CVorUzuFacade& facade = m_pDoc->getFacade();
    m_pDevices = &facade;
    m_pGroups = &facade;
    m_pPwrGroups = &facade;
    m_pProperties = &facade;
    buildImageList();
    m_bAnnounceSelection = false;
    buildTree();
    m_bAnnounceSelection = true;
    restoreSelection();
}

QSize CTreeView::sizeHint() const
{
    const res::DialogTemplate* pane = res::findDialog(kTemplateId);
    if (pane == nullptr)
        return CView::sizeHint();
    return {ui::dialogUnitsToPixelsX(pane->width), ui::dialogUnitsToPixelsY(pane->height)};
}

void CTreeView::resizeEvent(QResizeEvent*)
{
    m_pTree->setGeometry(0, 0, width(), height());
}

ui::LRESULT CTreeView::onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    switch (message) {
    case ui::WM_USER_NODE_CHANGED:
        // While the document is being replaced or synchronised the tree waits for the
        // broadcast that follows.
        if (m_pDoc->isSynchronising())
            return 0;
        if (m_rebuildPending.exchange(false)) {
            m_selection = PA_ROOT;
            rebuildKeepingState(std::nullopt);
        } else if (m_relabelPending.exchange(false)) {
            relabel(m_root);
        }
        return 0;
    case ui::WM_APP_POPUP_INIT:
        initPopup(*reinterpret_cast<ui::CPopupMenu*>(lParam));
        return 0;
    case ui::WM_APP_EDIT_END:
        endLabelEdit(true);
        return 0;
    case ui::WM_APP_EDIT_CANCEL:
        endLabelEdit(false);
        return 0;
    case ui::WM_APP_TREE_LABEL_EDITED:
        onLabelEdited();
        return 0;
    case ui::WM_TIMER:
        if (wParam == ui::IDT_AUTOSCROLL) {
            onAutoScroll();
            return 0;
        }
        break;
    case ui::WM_DESTROY:
        if (m_bSubscribed)
            m_pDoc->getFacade().network().unsubscribeAll(this);
        m_bSubscribed = false;
        return 0;
    default:
        break;
    }
    return CView::onMessage(message, wParam, lParam);
}

// ---- change notifications ----

void CTreeView::onPropertyChanged(const PA& address, uint32_t)
{
    // On the model's thread: note what must be done and wake the view once.
    if (address.propIndex() == I_BRIDGE)
        m_rebuildPending = true;
    else if (address.propIndex() == I_CANVAS_LABEL)
        m_relabelPending = true;
    else
        return;
    ui::postMessageOnce(handle(), ui::WM_USER_NODE_CHANGED, 0, static_cast<ui::LPARAM>(address.raw));
}

void CTreeView::onNodeAdded(const PA&) {}
void CTreeView::onNodeRemoved(const PA&) {}

void CTreeView::onViewChange(IView*, int kind, const PA&)
{
    if (m_pDoc->isSynchronising() || m_pDevices == nullptr)
        return;
    if (kind == IView::E_CONFIG_CHANGED)
        rebuildKeepingState(std::nullopt);
    else if (kind == IView::E_SELECTION_CHANGED)
        followSelection();
}

// ---- building ----

void CTreeView::buildImageList()
{
    // Made once: the items of a large tree share their few pictures rather than converting one
    // each.
    ui::ImageList images(QSize(16, 16));
    for (int index = 0; index < ui::getTreeImageCount(); ++index)
        images.addBitmap(ui::getTreeImageBitmapId(index));
    m_icons.clear();
    for (int index = 0; index < images.count(); ++index)
        m_icons.emplace_back(QPixmap::fromImage(images.image(index)));
}

CSTLString CTreeView::label(const PA& node)
{
    CSTLString text;
    m_pProperties->getProperty(makePA(node, I_CANVAS_LABEL), text);
    return text;
}

const CSTLString& CTreeView::readLabel(const PA& node)
{
    m_readLabel.assign("");
    m_pProperties->getProperty(makePA(node, I_CANVAS_LABEL), m_readLabel);
    return m_readLabel;
}

bool CTreeView::isBridged(const PA& channel)
{
    bool bridged = false;
    return m_pProperties->getProperty(makePA(channel, I_BRIDGE), bridged) && bridged;
}

int CTreeView::groupImage(const PA& group)
{
    int image = -1;
    return m_pProperties->getProperty(makePA(group, kGroupImageProperty), image) && image >= 0 ? image
                                                                                                : kFolderImage;
}

int CTreeView::channelImage(const PA& channel, bool bridged)
{
    if (!bridged)
        return kChannelImage;
    return channel.channel() % 2 == 1 ? kBridgedOddImage : kBridgedEvenImage;
}

const CSTLString& CTreeView::channelText(const PA& channel, bool bridged, const char* name)
{
    const uint32_t number = channel.channel();
    if (bridged)
        m_readText.format("%c+%c: [ %s ]", channelLetter(number), channelLetter(number + 1), name);
    else
        m_readText.format("%c: [ %s ]", channelLetter(number), name);
    return m_readText;
}

void CTreeView::sortByLabel(std::vector<PA>& addresses)
{
    // Channels' and devices' labels come from the network read; others (subnets, groups) are read
    // here into room made first, so the keys' texts stay where they are.
    std::vector<CSTLString> read;
    read.reserve(addresses.size());
    std::vector<std::pair<const char*, PA>> keyed;
    keyed.reserve(addresses.size());
    for (const PA& address : addresses) {
        const char* known = nullptr;
        if (const TreeNetworkFacts::Channel* channel = m_facts.findChannel(address))
            known = m_facts.text(channel->label);
        else if (const TreeNetworkFacts::Device* device = m_facts.findDevice(address))
            known = m_facts.text(device->label);
        if (known == nullptr)
            known = read.emplace_back(label(address)).c_str();
        keyed.emplace_back(known, address);
    }
    const auto before = [](const auto& a, const auto& b) { return naturalCompare(a.first, b.first) < 0; };
    // A group's members mostly come in label order already (channels named by number): one pass
    // that finds them sorted spares the sort's copies and comparisons on every rebuild.
    if (std::is_sorted(keyed.begin(), keyed.end(), before))
        return;
    std::stable_sort(keyed.begin(), keyed.end(), before);
    for (size_t i = 0; i < keyed.size(); ++i)
        addresses[i] = keyed[i].second;
}

void CTreeView::buildTree()
{
    clearControl();
    readNetwork();
    buildModel(m_root);
    fillControl();
}

void CTreeView::buildModel(CObjectTree& root)
{
    root.clear();
    root.m_strName = "Configuration";
    ObjectTreeWriter out(root, ObjectTreeWriter::Mode::E_BUILD);
    writeModel(out, root);
}

void CTreeView::writeModel(ObjectTreeWriter& out, CObjectTree& root)
{
    addChannelGroups(out, out.child(root, Kind::E_CHANNEL_GROUPS, PA_ROOT, "Channel Groups", kFolderImage));
    addPowerGroups(out, out.child(root, Kind::E_POWER_GROUPS, PA_ROOT, "Power Groups", kFolderImage));
    addNetwork(out, out.child(root, Kind::E_NETWORK, PA_ROOT, "Quillnet Network", kNetworkImage));
}

void CTreeView::readNetwork()
{
    CSTLVector<PA> list;
    m_pDevices->getBridges(list, PA_ROOT);
    std::vector<PA> bridges = toVector(list);
    if (m_pDoc->getSortGroups())
        sortByLabel(bridges);
    m_facts.clear();
    CSortPropAddr sorter(m_pDoc);
    for (const PA& bridge : bridges) {
        m_facts.addSubnet(bridge);
        CSTLVector<PA> devices;
        m_pDevices->getDevices(devices, bridge);
        sorter.sort(devices, m_deviceSortType, m_bDeviceSortAscending);
        for (const PA& device : toVector(devices)) {
            CCfgDevInfo info;
            m_pDevices->getDevInfo(info, device);
            m_facts.addDevice(device, info.m_strName.c_str(), readLabel(device).c_str(), info.m_nChannels);
            for (int number = 1; number <= info.m_nChannels; ++number) {
                const PA channel = withChannel(device, static_cast<uint32_t>(number));
                const bool bridged = isBridged(channel);
                m_facts.addChannel(readLabel(channel).c_str(), bridged);
            }
        }
    }
}

CTreeView::ChannelShown CTreeView::channelShown(const PA& channel)
{
    if (const TreeNetworkFacts::Channel* facts = m_facts.findChannel(channel))
        return {m_facts.text(facts->label), facts->bridged};
    // A member the network read did not meet is read on its own.
    const bool bridged = isBridged(channel);
    return {readLabel(channel).c_str(), bridged};
}

void CTreeView::addChannelGroups(ObjectTreeWriter& out, CObjectTree& folder)
{
    CSTLVector<PA> list;
    m_pGroups->getGroups(list);
    // "All" first, then the subnet groups, then the user's.
    std::vector<PA> all, subnets, users;
    for (const PA& group : toVector(list))
        (m_pGroups->isAllGroup(group) ? all : m_pGroups->isSubnetGroup(group) ? subnets : users).push_back(group);
    const bool sorted = m_pDoc->getSortGroups();
    if (sorted) {
        sortByLabel(subnets);
        sortByLabel(users);
    }
    for (const std::vector<PA>* part : {&all, &subnets, &users}) {
        for (const PA& group : *part) {
            const int image = groupImage(group);
            CObjectTree& node = out.child(folder, Kind::E_CHANNEL_GROUP, group, readLabel(group).c_str(), image);
            // A check that found a new shape here reads no members: the All group alone has
            // every channel of the show to read and sort.
            if (out.reshaped())
                return;
            CSTLVector<PA> memberList;
            m_pGroups->getGroupMembers(memberList, group);
            std::vector<PA> members = toVector(memberList);
            if (sorted)
                sortByLabel(members);
            out.expectChildren(node, members.size());
            for (const PA& channel : members) {
                const ChannelShown shown = channelShown(channel);
                if (channel.channel() % 2 == 0 && shown.bridged)
                    continue;  // shown with the first channel of its pair
                out.child(node, Kind::E_GROUP_CHANNEL, channel, shown.label, channelImage(channel, shown.bridged));
            }
        }
    }
}

void CTreeView::addPowerGroups(ObjectTreeWriter& out, CObjectTree& folder)
{
    CSTLVector<PA> list;
    m_pPwrGroups->getPwrGroups(list);
    std::vector<PA> system, subnets, users;
    for (const PA& group : toVector(list))
        (m_pPwrGroups->isSystemPwrGroup(group)   ? system
         : m_pPwrGroups->isSubnetPwrGroup(group) ? subnets
                                                 : users)
            .push_back(group);
    const bool sorted = m_pDoc->getSortGroups();
    if (sorted) {
        sortByLabel(subnets);
        sortByLabel(users);
    }
    for (const std::vector<PA>* part : {&system, &subnets, &users}) {
        for (const PA& group : *part) {
            const int image = groupImage(group);
            CObjectTree& node = out.child(folder, Kind::E_POWER_GROUP, group, readLabel(group).c_str(), image);
            if (out.reshaped())
                return;
            CSTLVector<PA> memberList;
            m_pPwrGroups->getPwrGroupMembers(memberList, group);
            std::vector<PA> members = toVector(memberList);
            if (sorted)
                sortByLabel(members);
            out.expectChildren(node, members.size());
            for (const PA& device : members) {
                const TreeNetworkFacts::Device* facts = m_facts.findDevice(device);
                const char* name = facts != nullptr ? m_facts.text(facts->label) : readLabel(device).c_str();
                out.child(node, Kind::E_GROUP_DEVICE, device, name, kDeviceImage);
            }
        }
    }
}

void CTreeView::addNetwork(ObjectTreeWriter& out, CObjectTree& folder)
{
    for (const TreeNetworkFacts::Subnet& subnetFacts : m_facts.subnets()) {
        if (out.reshaped())
            return;
        const PA bridge = subnetFacts.address;
        CObjectTree& subnet = out.child(folder, Kind::E_SUBNET, bridge, readLabel(bridge).c_str(), kSubnetImage);
        out.expectChildren(subnet, subnetFacts.devices);
        for (uint32_t d = subnetFacts.firstDevice; d < subnetFacts.firstDevice + subnetFacts.devices; ++d) {
            const TreeNetworkFacts::Device& device = m_facts.device(d);
            CObjectTree& node = out.child(subnet, Kind::E_DEVICE, device.address, m_facts.text(device.name), kDeviceImage);
            out.expectChildren(node, static_cast<size_t>(device.channels));
            for (int number = 1; number <= device.channels; ++number) {
                const TreeNetworkFacts::Channel& facts = m_facts.channel(device.firstChannel + static_cast<uint32_t>(number) - 1);
                if (number % 2 == 0 && facts.bridged)
                    continue;
                const PA channel = withChannel(device.address, static_cast<uint32_t>(number));
                out.child(node, Kind::E_CHANNEL, channel, channelText(channel, facts.bridged, m_facts.text(facts.label)).c_str(),
                          channelImage(channel, facts.bridged));
            }
        }
    }
}

// ---- the control's items ----

void CTreeView::clearControl()
{
    m_pTree->setDropHighlight(nullptr);
    m_pDragItem = m_pDropItem = m_pPressItem = nullptr;
    m_pTree->clear();
}

void CTreeView::fillControl()
{
    // Only open branches get items: a large show with its amplifiers closed keeps a few
    // thousand instead of one per channel and group member.
    m_pTree->addTopLevelItem(makeItem(m_root));
    openRecorded(m_root);
}

bool CTreeView::hasChildItems(const CObjectTree& node)
{
    return node.m_children.empty() || node.m_children.front()->m_pItem != nullptr;
}

bool CTreeView::opensWhenMade(const CObjectTree& node) const
{
    return node.m_pParent == nullptr || m_states.isOpen(node);
}

QIcon CTreeView::iconOf(const CObjectTree& node) const
{
    const int image = ui::getTreeImageIndex(node.m_nImage != 0 ? node.m_nImage : kNoImage);
    const bool known = image >= 0 && static_cast<size_t>(image) < m_icons.size();
    return known ? m_icons[static_cast<size_t>(image)] : QIcon();
}

QTreeWidgetItem* CTreeView::makeItem(CObjectTree& node)
{
    auto* item = new CTreeItem(node, iconOf(node));
    node.m_pItem = item;
    if (node.m_children.empty())
        return item;
    if (opensWhenMade(node))
        addChildItems(node);
    else
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);  // the sign before the items
    return item;
}

void CTreeView::addChildItems(CObjectTree& node)
{
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(node.m_children.size()));
    for (const auto& child : node.m_children)
        children.push_back(makeItem(*child));
    node.m_pItem->addChildren(children);
}

void CTreeView::makeChildItems(CObjectTree& node)
{
    if (hasChildItems(node))
        return;
    addChildItems(node);
    for (const auto& child : node.m_children)
        openRecorded(*child);
}

void CTreeView::openRecorded(CObjectTree& node)
{
    // An item opens only once the control holds it; the items below were made with it.
    if (!opensWhenMade(node))
        return;
    node.m_pItem->setExpanded(true);
    for (const auto& child : node.m_children)
        openRecorded(*child);
}

QTreeWidgetItem* CTreeView::itemOf(CObjectTree& node)
{
    if (node.m_pItem == nullptr && node.m_pParent != nullptr) {
        itemOf(*node.m_pParent);
        makeChildItems(*node.m_pParent);
    }
    return node.m_pItem;
}

CObjectTree* CTreeView::findRecordedSelection(CObjectTree& node) const
{
    if (m_states.isSelected(node))
        return &node;
    for (const auto& child : node.m_children)
        if (CObjectTree* found = findRecordedSelection(*child))
            return found;
    return nullptr;
}

void CTreeView::rebuildKeepingState(std::optional<NodeRef> select)
{
    // The rebuild reads the whole configuration as it is now: what the model's threads noted
    // before is in it. (An open or a synchronisation notes a change on every node it sets, and
    // queues a second pass over the tree for after its broadcast.)
    m_rebuildPending = false;
    m_relabelPending = false;
    m_pTree->setUpdatesEnabled(false);
    const int horizontal = m_pTree->horizontalScrollBar()->value();
    const int vertical = m_pTree->verticalScrollBar()->value();
    const bool announce = m_bAnnounceSelection;
    m_bAnnounceSelection = false;
    std::optional<ObjectTreeWriter> check;
    {
        // Every node's label and state is read through the service, each read taking its tree
        // lock: online, tens of thousands of separate takings would each queue behind the
        // service's threads, so the lock is held once for the whole read.
        std::unique_lock<ISubSysServices> tree(m_pDoc->getFacade().network().services());
        // The network is read first, once: the groups show its devices and channels again.
        readNetwork();
        // Most changes leave every node where it was (a synchronisation that brought names or
        // nothing new): the model is checked against the configuration first, and built afresh
        // only when its shape changed.
        if (m_root.m_pItem != nullptr) {
            check.emplace(m_root, ObjectTreeWriter::Mode::E_CHECK);
            writeModel(*check, m_root);
            if (!check->finish())
                check.reset();
        }
        if (!check) {
            // The items go with the old model, whose state is kept for the new one; the new
            // shape is then written over the old model's nodes.
            m_states.record(m_root);
            clearControl();
            buildModel(m_root);
        }
    }
    QTreeWidgetItem* selected = nullptr;
    if (check) {
        // The control keeps its items, and with them every branch as it is; the nodes whose
        // name or picture changed show the new ones.
        for (const ObjectTreeWriter::Change& change : check->changes())
            showChange(change);
        const QList<QTreeWidgetItem*> chosen = m_pTree->selectedItems();
        selected = chosen.isEmpty() ? nullptr : chosen.front();
        if (selected == nullptr)
            m_pTree->setCurrentItem(nullptr);
        m_root.m_pItem->setExpanded(true);
    } else {
        fillControl();
        if (m_states.hasSelected()) {
            CObjectTree* node = findRecordedSelection(m_root);
            selected = node != nullptr ? itemOf(*node) : nullptr;
        }
    }
    if (select) {
        CObjectTree* node = findNode(m_root, *select);
        selected = node != nullptr ? itemOf(*node) : nullptr;
    }
    if (selected != nullptr) {
        m_pTree->setCurrentItem(selected);
        m_pTree->scrollToItem(selected);
    }
    m_bAnnounceSelection = announce;
    m_pTree->horizontalScrollBar()->setValue(horizontal);
    m_pTree->verticalScrollBar()->setValue(vertical);
    m_pTree->setUpdatesEnabled(true);
}

void CTreeView::showChange(const ObjectTreeWriter::Change& change)
{
    CObjectTree& node = *change.node;
    node.m_strName = change.name;
    node.m_nImage = change.image;
    if (node.m_pItem != nullptr)
        static_cast<CTreeItem*>(node.m_pItem)->shownChanged(iconOf(node));
}

CObjectTree* CTreeView::findNode(CObjectTree& from, const NodeRef& ref) const
{
    if (from.m_nKind == ref.kind && from.m_address == ref.address)
        return &from;
    for (const auto& child : from.m_children)
        if (CObjectTree* found = findNode(*child, ref))
            return found;
    return nullptr;
}

void CTreeView::relabel(CObjectTree& node)
{
    // The node keeps the text its item shows, and a branch opened later shows: a rebuild
    // compares the configuration with it.
    const int kind = node.m_nKind;
    const bool labelled = kind == Kind::E_GROUP_CHANNEL || kind == Kind::E_DEVICE || kind == Kind::E_CHANNEL;
    if (labelled) {
        if (kind == Kind::E_CHANNEL) {
            const bool bridged = isBridged(node.m_address);
            node.m_strName = channelText(node.m_address, bridged, readLabel(node.m_address).c_str());
        } else {
            node.m_strName = readLabel(node.m_address);
        }
        if (node.m_pItem != nullptr)
            static_cast<CTreeItem*>(node.m_pItem)->shownChanged(iconOf(node));
    }
    for (const auto& child : node.m_children)
        relabel(*child);
}

void CTreeView::configurationChanged(std::optional<NodeRef> select)
{
    rebuildKeepingState(select);
    m_pDoc->notifyViews(this, IView::E_CONFIG_CHANGED, PA_ROOT);
}

// ---- selection ----

void CTreeView::restoreSelection()
{
    QTreeWidgetItem* found = nullptr;
    if (m_selection == PA_ROOT && m_pTree->currentItem() != nullptr) {
        if (const CObjectTree* node = CTreeCtrlEx::nodeOf(m_pTree->currentItem()))
            m_selection = node->m_address;
        found = m_pTree->currentItem();
    } else {
        CObjectTree* node = m_root.find(m_selection);
        if (node == nullptr)
            node = m_root.findTopLevel(Kind::E_NETWORK)->find(m_selection);
        found = node != nullptr ? itemOf(*node) : nullptr;
    }
    if (found == nullptr) {
        m_selection = PA_ROOT;
        return;
    }
    m_bAnnounceSelection = false;
    m_pTree->setCurrentItem(found);
    m_bAnnounceSelection = true;
    m_pDoc->setSelection(m_selection, true);
    m_pDoc->changeView(CAppState::CAppView(CAppState::CAppView::DEVICE_DETAILS), true);
}

void CTreeView::followSelection()
{
    // An edit or a drag in progress keeps its item.
    if (m_pEditBox != nullptr || m_bDragging)
        return;
    const PA selection = m_pDoc->getSelection();
    const CObjectTree* current = selectedNode();
    if (selection == PA_ROOT || (current != nullptr && current->m_address == selection))
        return;
    // A device or channel is the network's own before it is a group member.
    const CObjectTree* found = m_root.findTopLevel(Kind::E_NETWORK)->find(selection);
    if (found == nullptr)
        found = m_root.find(selection);
    if (found == nullptr)
        return;
    m_selection = selection;
    m_bAnnounceSelection = false;
    // The tree keeps its shape under the user's hands: no branch opens and nothing scrolls for
    // a selection made elsewhere. An item inside a closed branch is not shown as selected, and
    // no other item stands in for it, so that the tree's commands never act on the wrong node.
    // (A branch never opened has no items yet: it is closed.)
    const bool autoScroll = m_pTree->hasAutoScroll();
    m_pTree->setAutoScroll(false);
    if (found->m_pItem != nullptr && isShown(found->m_pItem)) {
        m_pTree->setCurrentItem(found->m_pItem);
    } else {
        m_pTree->setCurrentItem(nullptr);
        m_pTree->clearSelection();
    }
    m_pTree->setAutoScroll(autoScroll);
    m_bAnnounceSelection = true;
}

bool CTreeView::isShown(const QTreeWidgetItem* item)
{
    for (const QTreeWidgetItem* parent = item->parent(); parent != nullptr; parent = parent->parent())
        if (!parent->isExpanded())
            return false;
    return true;
}

void CTreeView::selectItem(QTreeWidgetItem* item)
{
    if (item != nullptr && item != m_pTree->currentItem())
        m_pTree->setCurrentItem(item);
}

void CTreeView::onSelectionChanged(QTreeWidgetItem* item)
{
    const CObjectTree* node = CTreeCtrlEx::nodeOf(item);
    if (node == nullptr || !m_bAnnounceSelection)
        return;
    m_selection = node->m_address;
    m_pDoc->setSelection(m_selection, true);
    if (m_bKeyOrDoubleClick)
        switchToDetailsFor(node);
}

void CTreeView::switchToDetailsFor(const CObjectTree* node)
{
    switch (node->m_nKind) {
    case Kind::E_SUBNET:
    case Kind::E_GROUP_CHANNEL:
    case Kind::E_GROUP_DEVICE:
    case Kind::E_DEVICE:
    case Kind::E_CHANNEL:
    case Kind::E_MEMBER_CHANNEL:
        m_pDoc->changeView(CAppState::CAppView(CAppState::CAppView::DEVICE_DETAILS), true);
        break;
    default:
        break;
    }
}

void CTreeView::announceSelection() { m_pDoc->setSelection(m_selection, true); }

CObjectTree* CTreeView::selectedNode() const { return CTreeCtrlEx::nodeOf(m_pTree->currentItem()); }

// ---- mouse and keys of the tree ----

bool CTreeView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pTree) {
        if (event->type() == QEvent::KeyPress) {
            m_bKeyOrDoubleClick = true;
        } else if (event->type() == QEvent::KeyRelease && m_bDragging && m_bCtrlToggles &&
                   static_cast<QKeyEvent*>(event)->key() == Qt::Key_Control) {
            m_bMove = !m_bMove;
            dragMove(m_pTree->viewport()->mapFromGlobal(QCursor::pos()));
        }
        return false;
    }
    if (watched != m_pTree->viewport())
        return false;
    const bool mouseButton = event->type() == QEvent::MouseButtonPress ||
                             event->type() == QEvent::MouseButtonDblClick ||
                             event->type() == QEvent::MouseButtonRelease;
    if (mouseButton && m_pEditBox != nullptr) {
        // Any click in the tree ends an edit, keeping what was typed.
        endLabelEdit(true);
        return true;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint point = mouse->position().toPoint();
        m_bKeyOrDoubleClick = false;
        bool onButton = false;
        QTreeWidgetItem* item = m_pTree->hitTest(point, &onButton);
        if (mouse->button() == Qt::RightButton) {
            showContextMenu(point);
            return true;
        }
        if (mouse->button() == Qt::LeftButton) {
            m_pressPoint = point;
            m_pPressItem = onButton ? nullptr : item;
            if (item == nullptr) {
                announceSelection();
                return true;
            }
        }
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        bool onButton = false;
        QTreeWidgetItem* item = m_pTree->hitTest(mouse->position().toPoint(), &onButton);
        if (item != nullptr && !onButton) {
            m_bKeyOrDoubleClick = true;
            selectItem(item);
            if (const CObjectTree* node = CTreeCtrlEx::nodeOf(item))
                switchToDetailsFor(node);
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint point = mouse->position().toPoint();
        if (m_bDragging) {
            dragMove(point);
            return true;
        }
        if ((mouse->buttons() & Qt::LeftButton) && m_pressPoint && m_pPressItem != nullptr &&
            (point - *m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            beginDrag(m_pPressItem);
            m_pPressItem = nullptr;
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_pressPoint.reset();
        m_pPressItem = nullptr;
        if (m_bDragging && mouse->button() == Qt::LeftButton) {
            drop(mouse->position().toPoint());
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// ---- rules ----

bool CTreeView::isLocked() const { return m_pDoc->isConfigurationLocked() || m_pDoc->isOperationsLocked(); }

bool CTreeView::isReadOnlyGroup(const PA& address)
{
    return m_pGroups->isAllGroup(address) || m_pGroups->isSubnetGroup(address) ||
           m_pPwrGroups->isSystemPwrGroup(address) || m_pPwrGroups->isSubnetPwrGroup(address);
}

bool CTreeView::hasConfiguredDevice()
{
    CSTLVector<PA> bridges;
    m_pDevices->getBridges(bridges, PA_ROOT);
    for (const PA& bridge : toVector(bridges)) {
        CSTLVector<PA> devices;
        if (m_pDevices->getDevices(devices, bridge) && devices.size() > 0)
            return true;
    }
    return false;
}

const CObjectTree* CTreeView::groupOf(const CObjectTree* member) const
{
    return member != nullptr ? member->m_pParent : nullptr;
}
