#include "ui/views/CDeviceListView.h"

#include <algorithm>
#include <mutex>
#include <map>
#include <memory>
#include <vector>

#include <QHeaderView>
#include <QScrollBar>
#include <QMenu>
#include <QResizeEvent>

#include "VorUzu/model/CfgDevInfo.h"
#include "core/STLString.h"
#include "document/INetworkSession.h"
#include "document/NaturalCompare.h"
#include "document/PollPause.h"
#include "document/TarnixDoc.h"
#include "res/Strings.h"
#include "ui/platform/Dc.h"
#include "ui/platform/ImageList.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/Profile.h"
#include "ui/platform/UiServices.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CPopupMenu.h"
#include "ui/views/DetailsAddress.h"
#include "ui/views/IDeviceListShell.h"
#include "ui/views/ListNames.h"
#include "ui/views/ListViewLook.h"

namespace {

using PA = tagPROP_ADDR_BF;

constexpr const char* kDeviceListSection = "ListViews";
// The key under which the list keeps its column widths in the profile.
constexpr unsigned long kDeviceListId = 0xFABCFFC4;
// Property 15 of a node: a change of it makes the list rebuild.
constexpr int I_DEVICE_LIST_STRUCTURE = 15;
// Layout: a band around the list and the captions of the column groups above it.
constexpr int kDeviceBand = 3;
constexpr int kDeviceCaptionHeight = 16;

struct SColumn {
    const char* title;
    int format;
    int width;
    const char* tip;
};
constexpr SColumn kDeviceColumns[CDeviceListView::FIXED_COLUMNS] = {
    {"Device name", ui::LVCFMT_LEFT, 140, "Device name"},
    {"On", ui::LVCFMT_LEFT, 32, "Configured power"},
    {"Model", ui::LVCFMT_LEFT, 75, "Configured model name"},
    {"Serial #", ui::LVCFMT_LEFT, 60, "Configured serial number"},
    {"Position", ui::LVCFMT_LEFT, 50, "Configured device number"},
    {"Status", ui::LVCFMT_CENTER, 16, "Connection status"},
    {"Match", ui::LVCFMT_CENTER, 16, "Match status"},
    {"Position", ui::LVCFMT_LEFT, 50, "Physical device number"},
    {"Serial #", ui::LVCFMT_LEFT, 60, "Physical serial number"},
    {"Model", ui::LVCFMT_LEFT, 75, "Physical model name"},
};
constexpr int kPowerGroupColumnWidth = 50;

// The pictures of the rows, by the image numbers the row cache gives its cells: power (1-6),
// the device (9), status (11-17), devices outside the configuration (20, 21), match (23-25) and
// power-group membership (26, 27). Numbers without a meaning show nothing.
std::shared_ptr<const ui::ImageList> makeDeviceListImages()
{
    static constexpr unsigned kNone = 402;
    static constexpr unsigned kIcons[] = {
        kNone, 429, 450, 403, 455, 395, 399,   // 0-6: -, on and powered, off, power fault, power warning, on, unknown type
        423,   422, 424, kNone, 399,           // 7-11: channel, bridged pair, device, -, outside: no status
        397,   kNone, 399, 396, 426, 418,      // 12-17: bound, -, not bound, online, synchronised, state 4
        kNone, kNone, 420, 398, kNone,         // 18-22: -, -, outside the configuration, malfunction, -
        403,   455, 429, 395, 450};            // 23-27: switches differ, need a look, match; member, not member
    auto images = std::make_shared<ui::ImageList>();
    for (unsigned icon : kIcons)
        images->addIcon(icon);
    return images;
}

PA deviceAddressOf(const PA& address)
{
    return PA(address.raw & (tagPROP_ADDR_BF::BRIDGE_MASK | tagPROP_ADDR_BF::DEVICE_MASK));
}

} // namespace

CDeviceListView::CDeviceListView(CDocumentBase* document, QWidget* parent)
    : CFormView(TEMPLATE_ID, document, parent), m_pDoc(dynamic_cast<CTarnixDoc*>(document))
{
    readSettings();
    m_list = std::make_unique<ui::CListCtrl4Node>(this, this);
    m_list->setOwnerData(this);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_rowSelection = std::make_unique<ListRowSelection>(*m_list, [this](int row) { onRowChosen(row); });
    for (QFrame*& frame : m_frames) {
        frame = new QFrame(this);
        frame->setFrameShape(QFrame::StyledPanel);
    }
    registerCommands();
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { sortByColumn(column); });
    connect(m_list.get(), &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        ui::postMessage(handle(), ui::WM_APP_LIST_CELL_CLICK, static_cast<ui::WPARAM>(index.row()), index.column());
    });
    connect(m_list.get(), &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        int row = -1;
        if (!selectedRow(row))
            return;
        const CListCtrlRow* entry = rowAt(row);
        const bool physicalOnly = entry != nullptr && entry->m_bPresent && !entry->m_bInConfig;
        showContextMenu(physicalOnly ? MENU_PHYSICAL_DEVICE : MENU_ROW, m_list->viewport()->mapToGlobal(point));
    });
}

CDeviceListView::~CDeviceListView()
{
    destroyWindow();
    writeSettings();
}

void CDeviceListView::onInitialUpdate()
{
    if (m_pDoc == nullptr)
        return;
    if (!m_bInitialised) {
        CVorUzuFacade& facade = m_pDoc->getFacade();
        m_pDevAccess = &facade;
        m_pPropAccess = &facade;
        m_pPwrAccess = &facade;
        m_pPollEngine = &m_pDoc->getPollEngine();
        m_cache = std::make_unique<CDevListCtrlCache>(m_pDevAccess, m_pPropAccess);
        setUpList();
        {
            CPollPause pause(m_pDoc);
            m_pPollEngine->subscribe(this);
        }
        // Address 0 hears every change of the tree.
        facade.network().subscribe(this, PA_ROOT);
        m_bSubscribed = true;
        m_bInitialised = true;
    }
    m_list->setItemCount(0);
    m_clipboard = PA_NONE;
    m_bClipboardCut = false;
    // A rebuild already asked for (the power view chooses its group before this) comes in its
    // own turn: rebuilt here as well, the rows would be read twice.
    if (!m_bRebuildPosted)
        rebuildList();
    followSelection();
}

void CDeviceListView::setUpList()
{
    const auto images = makeDeviceListImages();
    m_list->setImageList(images, images);
    for (int column = 0; column < FIXED_COLUMNS; ++column) {
        const SColumn& heading = kDeviceColumns[column];
        m_list->insertColumn(column, heading.title, heading.format, heading.width, column, true, heading.tip);
    }
    for (int column : {1, 5, 6})
        m_list->setImageColumn(column);
    applyListSkinColours(*m_list);
    m_list->loadColumnWidths(kDeviceListId);
    m_list->setSortIndicator(m_settings.sortColumn, m_settings.ascending);
    m_cache->setSortOrder(static_cast<uint32_t>(m_settings.sortKey), m_settings.ascending);
    layoutControls();
}

// ---- rebuilding ----

void CDeviceListView::postRebuild(RebuildTurn turn)
{
    m_bRebuildPosted = ui::postMessageOnce(handle(), ui::WM_APP_LIST_UPDATE, static_cast<ui::WPARAM>(turn), 0) != 0;
}

void CDeviceListView::rebuildList()
{
    if (m_cache == nullptr)
        return;
    if (!m_cache->tryLock()) {
        // The poll thread holds the rows: try again later rather than wait for it.
        postRebuild();
        return;
    }
    m_bRebuildPosted = false;
    CPollPause pause(m_pDoc);
    // The rows read every device through the service, each read taking its tree lock: online,
    // thousands of separate takings would each queue behind the service's threads, so the lock
    // is held once for the whole read (after the pause: the poll thread's start takes it too).
    std::unique_lock<ISubSysServices> tree(m_pDoc->getFacade().network().services());
    m_cache->clearPowerGroupMemberships();

    CSTLVector<PA> devices;
    if (m_powerGroup == PA_NONE) {
        CSTLVector<PA> bridges;
        m_pDevAccess->getBridges(bridges, PA_ROOT);
        for (const PA& bridge : bridges) {
            CSTLVector<PA> ofBridge;
            m_pDevAccess->getDevices(ofBridge, bridge);
            for (const PA& device : ofBridge)
                devices.push_back(device);
        }
    } else {
        m_pPwrAccess->getPwrGroupMembers(devices, m_powerGroup);
    }
    // Only a user's group can be a column: the system group and the subnets' groups hold every
    // device between them, thousands of memberships no cell shows.
    CSTLVector<PA> groups;
    m_pPwrAccess->getPwrGroups(groups);
    for (const PA& group : groups) {
        if (m_pPwrAccess->isSystemPwrGroup(group) || m_pPwrAccess->isSubnetPwrGroup(group))
            continue;
        CSTLVector<PA> members;
        m_pPwrAccess->getPwrGroupMembers(members, group);
        for (const PA& member : members)
            m_cache->setPowerGroupMember(member, group, true);
    }
    // Most rows stay through a change of the configuration (a synchronisation's batch mostly
    // changes states): theirs are filled again where they are rather than made anew.
    m_cache->replaceRows(devices);
    if (isOnline()) {
        std::vector<CPhysDevInfo> physical;
        CSTLVector<PA> bridges;
        m_pDevAccess->getBridges(bridges, PA_ROOT);
        for (const PA& bridge : bridges) {
            std::vector<CPhysDevInfo> ofBridge;
            if (m_pDevAccess->getPhysDevices(ofBridge, bridge))
                physical.insert(physical.end(), ofBridge.begin(), ofBridge.end());
        }
        // Devices bound to a configured device have their row already. Each bridge's bound
        // identities are read once, not once for each of its physical devices: online that is
        // thousands of devices times each bridge's dozens, every read through the network's lock.
        std::map<uint32_t, std::vector<CUniqueID>> boundByBridge;
        const auto boundOf = [&](uint32_t bridge) -> const std::vector<CUniqueID>& {
            const auto [entry, added] = boundByBridge.try_emplace(bridge);
            if (added) {
                CSTLVector<PA> ofBridge;
                m_pDevAccess->getDevices(ofBridge, PA(bridge));
                for (const PA& configured : ofBridge) {
                    CCfgDevInfo info;
                    if (m_pDevAccess->getDevInfo(info, configured) && !info.m_uniqueID.isEmpty())
                        entry->second.push_back(info.m_uniqueID);
                }
            }
            return entry->second;
        };
        std::erase_if(physical, [&](const CPhysDevInfo& device) {
            const std::vector<CUniqueID>& bound = boundOf(static_cast<uint32_t>(device.m_nBridgeAddr));
            return std::find(bound.begin(), bound.end(), device.m_uniqueID) != bound.end();
        });
        m_cache->updatePhysicalDevices(physical);
    }
    tree.unlock();
    m_list->setItemCount(m_cache->getRowCount());
    m_cache->unlock();

    m_list->setSortIndicator(m_settings.sortColumn, m_settings.ascending);
    rebuildPowerGroupColumns();
    // The rows follow the mode, and so do the columns: a change of mode that came while a
    // synchronisation held the document was not applied, and the rebuild that follows the
    // synchronisation is the first chance to catch up with it.
    applyColumnVisibility();
    showClipboardLook();
    followSelection();
}

void CDeviceListView::rebuildPowerGroupColumns()
{
    while (m_list->getColumnCount() > FIXED_COLUMNS)
        m_list->deleteLastColumn();
    m_powerGroupColumns.clear();
    if (m_powerGroup == PA_NONE || !m_pPwrAccess->isSystemPwrGroup(m_powerGroup))
        return;
    CSTLVector<PA> groups;
    m_pPwrAccess->getPwrGroups(groups);
    std::vector<std::pair<std::string, PA>> named;
    for (const PA& group : groups) {
        if (m_pPwrAccess->isSystemPwrGroup(group) || m_pPwrAccess->isSubnetPwrGroup(group))
            continue;
        CSTLString label;
        m_pPropAccess->getProperty(makePA(group, I_CANVAS_LABEL), label);
        named.emplace_back(label.c_str(), group);
    }
    if (m_pDoc != nullptr && m_pDoc->getSortGroups())
        std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
            return naturalCompare(a.first.c_str(), b.first.c_str()) < 0;
        });
    for (const auto& [label, group] : named) {
        const int column = m_list->insertColumn(m_list->getColumnCount(), label, ui::LVCFMT_CENTER,
                                                kPowerGroupColumnWidth, m_list->getColumnCount(), false, nullptr);
        m_list->setImageColumn(column);
        m_powerGroupColumns.push_back(group);
    }
}

bool CDeviceListView::getCell(int item, int subItem, std::string& text, int& image)
{
    if (m_cache == nullptr)
        return false;
    m_cache->lock();
    const CListCtrlRow* row = m_cache->getRow(item);
    bool found = row != nullptr;
    if (found && subItem < FIXED_COLUMNS) {
        found = row->getCell(subItem, text, image);
    } else if (found) {
        const PA group = powerGroupOfColumn(subItem);
        found = group != PA_NONE;
        text.clear();
        image = row->m_bInConfig ? (m_cache->isPowerGroupMember(row->m_key, group) ? IMG_MEMBER : IMG_NOT_MEMBER) : -1;
    }
    m_cache->unlock();
    return found;
}

PA CDeviceListView::powerGroupOfColumn(int column) const
{
    const int index = column - FIXED_COLUMNS;
    return index >= 0 && index < static_cast<int>(m_powerGroupColumns.size())
               ? m_powerGroupColumns[static_cast<size_t>(index)]
               : PA_NONE;
}

void CDeviceListView::setPowerGroup(const PA& group)
{
    // The group's rows are shown or on their way: the power view hands its choice down again
    // each time the selection is announced.
    if (group == m_powerGroup)
        return;
    m_powerGroup = group;
    m_list->setItemCount(0);
    postRebuild();
}

void CDeviceListView::refreshRow(const PA& device)
{
    if (m_cache == nullptr || !m_cache->updateRow(device, nullptr))
        return;
    const int row = m_cache->findRow(device);
    if (row >= 0)
        m_list->redrawItems(row, row);
}

// ---- columns ----

void CDeviceListView::applyColumnVisibility()
{
    const bool online = isOnline();
    const bool shown[FIXED_COLUMNS] = {m_settings.showName,
                                       m_settings.showOn,
                                       m_settings.showModel,
                                       m_settings.showSerial,
                                       m_settings.showDevice,
                                       true,
                                       online,
                                       online && m_settings.showDevice,
                                       online && m_settings.showSerial,
                                       online && m_settings.showModel};
    for (int column = 0; column < FIXED_COLUMNS; ++column)
        m_list->showColumn(column, shown[column]);
    layoutControls();
}

void CDeviceListView::sortByColumn(int column)
{
    const int key = CDevListCtrlCache::sortKeyOfColumn(column);
    if (key < 0 || m_cache == nullptr)
        return;
    if (column == m_settings.sortColumn)
        m_settings.ascending = !m_settings.ascending;
    m_settings.sortColumn = column;
    m_settings.sortKey = key;
    m_cache->setSortOrder(static_cast<uint32_t>(key), m_settings.ascending);
    m_list->setSortIndicator(column, m_settings.ascending);
    showClipboardLook();
    followSelection();
}

// ---- selection ----

bool CDeviceListView::selectRow(int row) { return m_rowSelection->select(row); }

void CDeviceListView::followSelection()
{
    if (m_pDoc == nullptr || m_cache == nullptr)
        return;
    // The row of the selected device, or of the device of a selected channel. Any other
    // selection (a subnet, a group, nothing) names no row and stays as it is: a list that put
    // its first device in its place would change what the other views and the details show.
    const PA selection = m_pDoc->getSelection();
    const int row = isDeviceOrChannelAddr(selection) ? m_cache->findRow(detailsNodeOf(selection)) : -1;
    IDeviceListShell* shell = deviceListShell();
    const bool windowShown = shell != nullptr && shell->isSelectionWindowShown();
    if (row >= 0 && !windowShown) {
        selectRow(row);
        return;
    }
    // A device outside the configuration that the user chose stays chosen while nothing
    // configured is selected.
    int marked = -1;
    const CListCtrlRow* chosen = m_rowSelection->marked(marked) ? rowAt(marked) : nullptr;
    if (selection == PA_ROOT && !windowShown && chosen != nullptr && !chosen->m_bInConfig)
        return;
    m_rowSelection->clear();
}

void CDeviceListView::onRowChosen(int row)
{
    // A device outside the configuration has no details: nothing configured is selected then.
    const PA device = deviceOfRow(row);
    const PA selection = device != PA_NONE ? device : PA_ROOT;
    if (m_pDoc != nullptr && m_pDoc->getSelection() != selection)
        m_pDoc->setSelection(selection, true);
}

bool CDeviceListView::selectedRow(int& row) const { return m_rowSelection->marked(row); }

CListCtrlRow* CDeviceListView::rowAt(int row) const { return m_cache != nullptr ? m_cache->getRow(row) : nullptr; }

PA CDeviceListView::deviceOfRow(int row) const
{
    const CListCtrlRow* entry = rowAt(row);
    return entry != nullptr && entry->m_bInConfig ? entry->m_key : PA_NONE;
}

std::string CDeviceListView::deviceName(const PA& device) const { return nodeLabel(*m_pPropAccess, device); }

// ---- live data and notifications ----

void CDeviceListView::onPollData(IMeterDataService::CSetHandle* set)
{
    if (set == nullptr || set->values == nullptr || m_cache == nullptr || m_pDoc->isSynchronising())
        return;
    // A cycle that finds the rows busy is left out: the next one brings what changed since.
    if (!m_cache->tryLock())
        return;
    const bool changed = m_cache->takePollRecords(*set->values, set->runs);
    m_cache->unlock();
    if (changed)
        ui::invalidateAsync(m_list->handle());
}

void CDeviceListView::onViewChange(IView* /*sender*/, int kind, const PA& /*address*/)
{
    if (m_pDoc == nullptr || m_pDoc->isSynchronising())
        return;
    // Contents and state are taken in even while hidden: the view of the start is made before
    // the window shows, and a file opened from the command line fills it then.
    switch (kind) {
    case E_CONFIG_CHANGED: {
        // No row is shown until the rebuild; the rows are kept for it to fill again.
        const bool showedRows = m_list->getItemCount() > 0;
        m_list->setItemCount(0);
        // The turn announcing a configuration (a file opened) also rebuilds the tree; the first
        // fill, tens of milliseconds at the largest networks, would follow it straight away and
        // the window system's events would wait behind both. Going round the queue once more
        // lets them in between. A list that showed rows is filled in the very next turn: the
        // repaint that runs in between would show it empty.
        postRebuild(showedRows ? RebuildTurn::next : RebuildTurn::afterWindowEvents);
        break;
    }
    case E_STATE_CHANGED: applyColumnVisibility(); break;
    case E_SELECTION_CHANGED:
        // The list's own choice is already shown.
        if (isVisible() && !m_rowSelection->isPassingOn())
            followSelection();
        break;
    default: break;
    }
}

void CDeviceListView::onPropertyChanged(const PA& address, uint32_t /*reserved*/)
{
    if (m_pDoc == nullptr || m_pDoc->isSynchronising())
        return;
    // A row's texts and its configured power are made again only when they change: a poll
    // cycle brings the live images alone.
    const int index = address.propIndex();
    if (index == I_CONN_STATE || index == I_DEVICE_LIST_STRUCTURE ||
        (isDeviceOrChannelAddr(address.nodeAddr()) && address.channel() == 0 &&
         (index == I_CANVAS_LABEL || index == I_DESIRED_PWR_ON)))
        ui::postMessage(handle(), ui::WM_APP_PROP_CHANGED, 0, static_cast<ui::LPARAM>(address.raw));
}

// ---- messages ----

ui::LRESULT CDeviceListView::onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    const PA address(static_cast<uint32_t>(lParam));
    switch (message) {
    case ui::WM_APP_LIST_UPDATE:
        // The turn that went round the queue: the rows come in the next one, unless a rebuild
        // already ran meanwhile.
        if (static_cast<RebuildTurn>(wParam) == RebuildTurn::afterWindowEvents) {
            if (m_bRebuildPosted)
                postRebuild();
        } else {
            rebuildList();
        }
        return 0;
    case ui::WM_APP_LIST_UPDATE_ROW: refreshRow(address.nodeAddr()); return 0;
    case ui::WM_APP_PROP_CHANGED:
        if (address.propIndex() == I_DEVICE_LIST_STRUCTURE)
            postRebuild();
        else
            refreshRow(deviceAddressOf(address));
        return 0;
    case ui::WM_APP_LIST_CELL_CLICK: {
        const int row = static_cast<int>(wParam);
        const int column = static_cast<int>(lParam);
        if (column == 1)
            toggleConfiguredPower(row, column);
        else if (column >= FIXED_COLUMNS)
            togglePowerGroupMembership(row, column);
        return 0;
    }
    case ui::WM_APP_HEADER_RCLICK: onHeaderRightClick(lParam); return 0;
    case ui::WM_APP_POPUP_INIT: {
        auto* menu = reinterpret_cast<ui::CPopupMenu*>(lParam);
        if (menu != nullptr && menu->menu() != nullptr)
            updatePopupMenu(*menu->menu(), static_cast<unsigned>(wParam));
        return 0;
    }
    case ui::WM_APP_HEADER_EDITED: onHeaderEdited(static_cast<int>(lParam)); return 0;
    case ui::WM_APP_CELL_EDITED: onCellEdited(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case ui::WM_APP_LIST_DELETE_KEY: deleteDevice(); return 0;
    case ui::WM_SIZE: layoutControls(); return 0;
    case ui::WM_DESTROY:
        if (m_bSubscribed) {
            {
                CPollPause pause(m_pDoc);
                m_pPollEngine->unsubscribe(this);
            }
            m_pDoc->getFacade().network().unsubscribeAll(this);
            m_bSubscribed = false;
            m_list->saveColumnWidths(kDeviceListId);
        }
        return 0;
    default: return CFormView::onMessage(message, wParam, lParam);
    }
}

void CDeviceListView::toggleConfiguredPower(int row, int /*column*/)
{
    if (row < 0 || row >= m_list->getItemCount()) {
        followSelection();
        return;
    }
    if (m_pDoc->isOperationsLocked())
        return;
    const PA device = deviceOfRow(row);
    if (device == PA_NONE)
        return;
    bool on = false;
    m_pPropAccess->getProperty(makePA(device, I_DESIRED_PWR_ON), on);
    m_pPropAccess->setProperty(makePA(device, I_DESIRED_PWR_ON), !on);
    refreshRow(device);
}

// ---- drag and drop: a physical device onto a configured one ----

bool CDeviceListView::canDrag(int row)
{
    const CListCtrlRow* entry = rowAt(row);
    return !m_pDoc->isConfigurationLocked() && entry != nullptr && entry->m_bPresent && !entry->m_bInConfig;
}

bool CDeviceListView::canDrop(int sourceRow, int targetRow)
{
    const CListCtrlRow* source = rowAt(sourceRow);
    const CListCtrlRow* target = rowAt(targetRow);
    if (source == nullptr || target == nullptr || !target->m_bInConfig)
        return false;
    PA bridge;
    if (!m_pDevAccess->getContBridge(bridge, target->m_key) ||
        bridge != PA(static_cast<uint32_t>(source->m_physInfo.m_nBridgeAddr)))
        return false;
    return m_pDevAccess->canBindPhysDevice(target->m_key, source->m_physInfo.m_uniqueID);
}

void CDeviceListView::drop(int sourceRow, int targetRow)
{
    const PA target = deviceOfRow(targetRow);
    bindPhysicalDevice(sourceRow, targetRow);
    const int row = m_cache->findRow(target);
    if (row >= 0)
        selectRow(row);
}

void CDeviceListView::bindPhysicalDevice(int sourceRow, int targetRow)
{
    const CListCtrlRow* source = rowAt(sourceRow);
    const PA target = deviceOfRow(targetRow);
    if (source == nullptr || target == PA_NONE)
        return;
    const CUniqueID identity = source->m_physInfo.m_uniqueID;
    CCfgDevInfo info;
    if (!m_pDevAccess->getDevInfo(info, target)) {
        message(std::string(res::stringOf<res::IDS_FAILED_ASSOCIATE_PHYSICAL_DEVICE>()), ui::MB_ICONERROR);
        return;
    }
    if (!info.m_uniqueID.isEmpty() &&
        message(std::string(res::stringOf<res::IDS_SURE_WANT_REASSIGN_ANOTHER>()), ui::MB_YESNO | ui::MB_ICONQUESTION) !=
            ui::IDYES)
        return;
    CPollPause pause(m_pDoc);
    if (!m_pDevAccess->associateDevice(target, identity))
        message("Failed to connect the physical device to the configuration!", ui::MB_ICONERROR);
    rebuildList();
}

// ---- settings, layout, drawing ----

void CDeviceListView::readSettings()
{
    const auto flag = [](const char* entry, bool fallback) {
        return ui::Profile::getInt(kDeviceListSection, entry, fallback) != 0;
    };
    m_settings.sortKey = ui::Profile::getInt(kDeviceListSection, "Dev Sort Order", 0);
    m_settings.sortColumn = ui::Profile::getInt(kDeviceListSection, "Dev Sort Column", 0);
    m_settings.ascending = flag("Dev Sort Ascending", true);
    m_settings.showName = flag("Show Device Name", true);
    m_settings.showOn = flag("Show On", true);
    m_settings.showPowerGroup = flag("Show Power Group", true);
    m_settings.showModel = flag("Show Model", true);
    m_settings.showSerial = flag("Show Serial", true);
    m_settings.showRack = flag("Show Rack", false);
    m_settings.showDevice = flag("Show Device", true);
}

void CDeviceListView::writeSettings() const
{
    ui::Profile::writeInt(kDeviceListSection, "Dev Sort Order", m_settings.sortKey);
    ui::Profile::writeInt(kDeviceListSection, "Dev Sort Column", m_settings.sortColumn);
    ui::Profile::writeInt(kDeviceListSection, "Dev Sort Ascending", m_settings.ascending);
    ui::Profile::writeInt(kDeviceListSection, "Show Device Name", m_settings.showName);
    ui::Profile::writeInt(kDeviceListSection, "Show On", m_settings.showOn);
    ui::Profile::writeInt(kDeviceListSection, "Show Power Group", m_settings.showPowerGroup);
    ui::Profile::writeInt(kDeviceListSection, "Show Model", m_settings.showModel);
    ui::Profile::writeInt(kDeviceListSection, "Show Serial", m_settings.showSerial);
    ui::Profile::writeInt(kDeviceListSection, "Show Rack", m_settings.showRack);
    ui::Profile::writeInt(kDeviceListSection, "Show Device", m_settings.showDevice);
}

void CDeviceListView::resizeEvent(QResizeEvent* event)
{
    CFormView::resizeEvent(event);
    layoutControls();
}

void CDeviceListView::layoutControls()
{
    if (height() < 30 || width() < 8)
        return;
    const int top = kDeviceBand + kDeviceCaptionHeight;
    m_list->setGeometry(kDeviceBand, top, width() - 2 * kDeviceBand, height() - top - kDeviceBand);
    // The captions mark the column groups: configuration, match and physical, and the power
    // groups, following the list's sideways scrolling.
    const int offset = kDeviceBand - m_list->horizontalScrollBar()->value();
    const auto edge = [&](int column) {
        int x = 0;
        for (int c = 0; c < column && c < m_list->getColumnCount(); ++c)
            x += m_list->getColumnWidth(c);
        return offset + x;
    };
    const int bounds[4] = {kDeviceBand, edge(5), edge(FIXED_COLUMNS), width() - kDeviceBand};
    for (int i = 0; i < 3; ++i) {
        const int left = std::max(kDeviceBand, bounds[i]);
        const int right = std::min(width() - kDeviceBand, std::max(left, bounds[i + 1]));
        m_frames[i]->setGeometry(left, kDeviceBand, right - left, kDeviceCaptionHeight - 1);
    }
}

void CDeviceListView::onDraw(ui::Dc& dc)
{
    const ui::CBitmapPool& pool = *ui::getBitmapPool();
    dc.fillSolidRect({0, 0, width(), height()}, pool.getColor(1012));
    const QRect list = m_list->geometry();
    dc.frameRect({list.left() - 1, list.top() - 1, list.right() + 2, list.bottom() + 2}, pool.getColor(1016));
}

void CDeviceListView::onHeaderRightClick(ui::LPARAM record)
{
    const auto* click = reinterpret_cast<const ui::ListHeaderClick*>(record);
    if (click == nullptr)
        return;
    m_rightClickedColumn = click->subItem;
    showContextMenu(m_rightClickedColumn >= FIXED_COLUMNS ? MENU_POWER_GROUP_COLUMN : MENU_COLUMN, click->mousePosition);
}

void CDeviceListView::showContextMenu(unsigned menuId, const QPoint& globalPosition)
{
    ui::CPopupMenu menu;
    if (menu.loadMenu(menuId))
        menu.show(*this, mapFromGlobal(globalPosition));
}

// ---- helpers ----

bool CDeviceListView::isOnline() const
{
    return m_pDoc != nullptr && m_pDoc->getMode() == CAppState::CMode(CAppState::CMode::ONLINE);
}

bool CDeviceListView::isLocked() const
{
    return m_pDoc == nullptr || m_pDoc->isConfigurationLocked() || m_pDoc->isOperationsLocked();
}

int CDeviceListView::message(const std::string& text, unsigned flags)
{
    return ui::uiServices().messageBox(text, flags, this);
}
