/*
 * Shows the cache's channel rows in an owner-data list and keeps them in step with the document
 * and the model. onInitialUpdate builds the cache, the columns and the first fill, then
 * subscribes; WM_DESTROY undoes the subscriptions and saves widths and settings. The list is given
 * no cell text: it asks getCell, which reads the cache under its lock. Model changes are collected
 * under a second lock and posted, and takeChanges turns them into row refreshes or a refill. The
 * code releases the cache's lock before it calls the list, because painting takes that lock again.
 */
#include "ui/views/CChannelListView.h"

#include <mutex>

#include <QHeaderView>
#include <QResizeEvent>

#include "document/INetworkSession.h"
#include "document/NaturalCompare.h"
#include "document/PollPause.h"
#include "document/SortPropAddr.h"
#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"
#include "res/Strings.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/Profile.h"
#include "ui/platform/UiServices.h"
#include "ui/toolkit/CDynEditBox.h"
#include "ui/toolkit/CPopupMenu.h"
#include "ui/views/ListViewLook.h"

namespace {

using PA = tagPROP_ADDR_BF;

constexpr const char* kSection = "ListViews";
// The key under which the list keeps its column widths in the profile.
constexpr unsigned long kListId = 0xFABCFFC5;
// Property 15 of a node: a change of it makes the list refill.
constexpr int I_CHANGED_STRUCTURE = 15;
constexpr int kGroupColumnWidth = 50;

struct Column {
    const char* title;
    int width;
    const char* tip;
    unsigned toggle;       // the command that shows or hides it
    const char* setting;   // its entry in the profile
};
// The position here is the column number, and it must match the cell numbers in
// CChListCtrlCache::fillRow and the indexes of m_shown.
constexpr std::array<Column, CChannelListView::CONFIG_COLUMNS> kColumns{{
    {"Channel name", 140, "Channel name", res::ID_CHANNEL_COLUMN_CHANNEL_NAME, "Show Ch Name"},
    {"Ch", 35, "Channel", res::ID_CHANNEL_COLUMN_CHANNEL, "Show Channel"},
    {"Model", 75, "Configured model name", res::ID_CHANNEL_COLUMN_MODEL, "Show Ch Model"},
    {"Serial #", 60, "Configured serial number", res::ID_CHANNEL_COLUMN_SERIAL, "Show Ch Serial"},
    {"Position", 50, "Configured device number", res::ID_CHANNEL_COLUMN_POSITION, "Show Ch Device"},
}};

bool isChannelAddr(const PA& a) { return a.bridge() != 0 && a.device() != 0 && a.channel() != 0 && a.propIndex() == 0; }
bool isDeviceAddr(const PA& a) { return a.bridge() != 0 && a.device() != 0 && a.channel() == 0 && a.propIndex() == 0; }

ui::CListCtrl4Ch* makeList(ui::CFormView& view)
{
    // The template's list is made by the factory below; a missing template gets one all the same.
    if (auto* list = dynamic_cast<ui::CListCtrl4Ch*>(view.controls().item(CChannelListView::LIST_ID)))
        return list;
    return new ui::CListCtrl4Ch(&view);
}

} // namespace

// The base class is constructed with the factory before makeList looks for the list, and m_pList
// is declared ahead of m_rowSelection, which is constructed from it.
CChannelListView::CChannelListView(CDocumentBase* document, QWidget* parent)
    : CFormView(TEMPLATE_ID, document, parent,
                [](const res::DialogControl& control, QWidget* host) -> QWidget* {
                    return control.id == LIST_ID ? new ui::CListCtrl4Ch(host) : nullptr;
                }),
      m_pDoc(dynamic_cast<CTarnixDoc*>(document)),
      m_pList(makeList(*this)),
      m_rowSelection(*m_pList, [this](int row) { onRowChosen(row); }),
      m_rowMenu(std::make_unique<ui::CPopupMenu>()),
      m_columnMenu(std::make_unique<ui::CPopupMenu>()),
      m_groupColumnMenu(std::make_unique<ui::CPopupMenu>())
{
    readSettings();
    m_rowMenu->loadMenu(res::IDR_CHANNEL_ROW_POPUP);
    m_columnMenu->loadMenu(res::IDR_CHANNEL_COLUMN_POPUP);
    m_groupColumnMenu->loadMenu(res::IDR_POWER_GROUP_COLUMN_POPUP);
    m_pList->setOwnerData(this);
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
    declareCommands();
    connect(m_pList, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { onCellClicked(index.row(), index.column()); });
    connect(m_pList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) {
        m_pDoc->changeView(CAppState::CAppView(CAppState::CAppView::DEVICE_DETAILS), true);
    });
    connect(m_pList, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        // The menu belongs to the marked row, not to the point clicked, so without a marked row
        // none opens. The point arrives in viewport coordinates and is mapped to the view's.
        int row = -1;
        m_pList->getSelectionMark(row);
        if (row >= 0 && row < m_pList->getItemCount())
            m_rowMenu->show(*this, m_pList->viewport()->mapTo(this, point));
    });
}

// Called here while the members still exist and a virtual call still reaches this class's
// onMessage; in the base class's destructor neither would hold.
CChannelListView::~CChannelListView() { destroyWindow(); }

void CChannelListView::onInitialUpdate()
{
    // The cache doubles as the mark that set-up has run, so a second call changes nothing.
    if (m_pDoc == nullptr || m_cache)
        return;
    CVorUzuFacade& facade = m_pDoc->getFacade();
    m_pDevices = &facade;
    m_pProperties = &facade;
    m_pGroups = &facade;
    m_pPollEngine = &m_pDoc->getPollEngine();
    m_cache = std::make_unique<CChListCtrlCache>(m_pDevices, m_pProperties, m_pGroups);
    setUpList();
    refill();
    {
        // Polling is paused only while the subscriber is added; the scope ends the pause before
        // the network subscription.
        CPollPause pause(m_pDoc);
        m_pPollEngine->subscribe(this);
    }
    m_bSubscribed = facade.network().subscribe(this, PA_ROOT);
    const PA selection = m_pDoc->getSelection();
    // A device has no row, so its channel 1 is selected instead; being odd, that channel is never
    // left out as the second of a bridged pair. followSelection is called here because
    // onViewChange does not follow while the view is hidden.
    if (isDeviceAddr(selection)) {
        m_pDoc->setSelection(withChannel(selection, 1), true);
        followSelection();
    }
}

void CChannelListView::setUpList()
{
    const auto images = makeNodeImageList();
    m_pList->setImageList(images, images);
    for (int column = 0; column < CONFIG_COLUMNS; ++column) {
        const Column& heading = kColumns[static_cast<size_t>(column)];
        m_pList->insertColumn(column, heading.title, ui::LVCFMT_LEFT, heading.width, column, true, heading.tip);
    }
    // Hidden columns are inserted as well, so a column's number always equals its cell number;
    // with Model hidden, Position is still column 4.
    for (int column = 0; column < CONFIG_COLUMNS; ++column)
        m_pList->showColumn(column, m_shown[static_cast<size_t>(column)]);
    m_pList->loadColumnWidths(kListId);
    applyListSkinColours(*m_pList);
}

void CChannelListView::resizeEvent(QResizeEvent* event)
{
    CFormView::resizeEvent(event);
    m_pList->setGeometry(0, 0, width(), height());
}

// ---- filling ----

void CChannelListView::requestRefill() { ui::postMessageOnce(handle(), ui::WM_APP_LIST_UPDATE); }

void CChannelListView::refill()
{
    if (!m_cache)
        return;
    if (!m_cache->tryLock()) {
        // The rows are in use: come back for them rather than drop the refill.
        requestRefill();
        return;
    }
    CPollPause pause(m_pDoc);
    // rebuildGroupColumns inserts the group columns afresh at the default width, so the present
    // widths are saved here and loaded again below. Before the first fill the widths already saved
    // are the ones to use.
    if (m_bFilled)
        m_pList->saveColumnWidths(kListId);
    m_pList->setRedraw(false);
    m_filledMode = m_pDoc->getMode();

    CSTLVector<PA> channels;
    {
        // Every channel and its device are read, each read taking the network's tree lock:
        // online, tens of thousands of separate takings would each queue behind the service's
        // threads, so the lock is held once for the whole read (after the pause: the poll
        // thread's start takes it too).
        std::unique_lock<ISubSysServices> tree(m_pDoc->getFacade().network().services());
        for (const PA& channel : CChListCtrlCache::listChannels(*m_pDevices, *m_pProperties))
            channels.push_back(channel);
        CSortPropAddr(m_pDoc).sort(channels, m_sortOrder, m_bAscending);
        m_cache->setRows(std::vector<PA>(channels.begin(), channels.end()));
        m_cache->setGroups(userGroups());
    }
    // Released before the list is touched: the calls below may make it ask getCell, which takes
    // the lock itself.
    m_cache->unlock();

    m_pList->setItemCount(channels.size());
    m_pList->setSortIndicator(m_sortColumn, m_bAscending);
    rebuildGroupColumns();
    m_pList->setRedraw(true);
    m_pList->loadColumnWidths(kListId);
    for (int column = 0; column < CONFIG_COLUMNS; ++column)
        m_pList->showColumn(column, m_shown[static_cast<size_t>(column)]);
    m_bFilled = true;
    followSelection();
    m_pList->viewport()->update();
}

std::vector<PA> CChannelListView::userGroups()
{
    CSTLVector<PA> all;
    m_pGroups->getGroups(all);
    std::vector<std::pair<CSTLString, PA>> named;
    for (const PA& group : all) {
        if (m_pGroups->isAllGroup(group) || m_pGroups->isSubnetGroup(group))
            continue;
        CSTLString label;
        m_pProperties->getProperty(makePA(group, I_CANVAS_LABEL), label);
        named.emplace_back(label, group);
    }
    // Without the setting the model's order stands; with it, groups of equal name keep that order
    // among themselves.
    if (m_pDoc->getSortGroups())
        std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
            return naturalCompare(a.first.c_str(), b.first.c_str()) < 0;
        });
    std::vector<PA> groups;
    for (const auto& entry : named)
        groups.push_back(entry.second);
    return groups;
}

void CChannelListView::rebuildGroupColumns()
{
    // Taken from the end, so the configuration columns keep their numbers. The new ones follow the
    // order of the cache's groups, which groupOfColumn counts on.
    while (m_pList->getColumnCount() > CONFIG_COLUMNS)
        m_pList->deleteLastColumn();
    for (const PA& group : m_cache->groups()) {
        CSTLString label;
        m_pProperties->getProperty(makePA(group, I_CANVAS_LABEL), label);
        const int column = m_pList->getColumnCount();
        m_pList->insertColumn(column, label.c_str(), ui::LVCFMT_CENTER, kGroupColumnWidth, column, false, nullptr);
        m_pList->setImageColumn(column);
    }
}

PA CChannelListView::groupOfColumn(int column) const
{
    // With three groups, columns 5, 6 and 7 give indexes 0, 1 and 2; column 4 gives -1 and column
    // 8 gives 3, both PA_NONE.
    const int index = column - CONFIG_COLUMNS;
    if (!m_cache || index < 0 || index >= static_cast<int>(m_cache->groups().size()))
        return PA_NONE;
    return m_cache->groups()[static_cast<size_t>(index)];
}

bool CChannelListView::getCell(int item, int subItem, std::string& text, int& image)
{
    if (!m_cache)
        return false;
    m_cache->lock();
    // The row belongs to the cache, so the lock is held until its cells have been copied out. On
    // first need this reads the model.
    const CListCtrlRow* row = m_cache->rowAt(item);
    bool found = row != nullptr;
    if (found && subItem < CONFIG_COLUMNS) {
        found = row->getCell(subItem, text, image);
    } else if (found) {
        const PA group = groupOfColumn(subItem);
        found = group != PA_NONE;
        text.clear();
        image = m_cache->isMember(group, row->m_key) ? CChListCtrlCache::IMG_MEMBER : CChListCtrlCache::IMG_NOT_MEMBER;
    }
    m_cache->unlock();
    return found;
}

PA CChannelListView::channelOfRow(int row)
{
    if (!m_cache || row < 0 || row >= m_cache->size())
        return PA_NONE;
    m_cache->lock();
    const PA channel = (*m_cache)[row];
    m_cache->unlock();
    return channel;
}

void CChannelListView::refreshRow(const PA& channel)
{
    if (!m_cache)
        return;
    m_cache->lock();
    const int row = m_cache->findRow(channel);
    if (row >= 0)
        m_cache->refreshRow(channel);
    m_cache->unlock();
    // Redrawn even when refreshRow reports no changed cell: membership is not among the cells it
    // compares, and onCellClicked relies on this to show a toggled mark.
    if (row >= 0)
        m_pList->redrawItems(row, row);
}

// ---- notifications ----

void CChannelListView::onViewChange(IView*, int kind, const PA&)
{
    if (m_pDoc->isSynchronising() || !m_cache)
        return;
    if (kind == E_SELECTION_CHANGED) {
        // A new selection changes no row: it is only shown.
        if (isVisible())
            followSelection();
        return;
    }
    // A change of the view shown, or of a lock, changes no row; the physical devices that break
    // ties of the sort come and go with the mode. The switch to this list is such a change:
    // refilled for it, the list would be filled twice on the way in.
    if (kind == E_STATE_CHANGED && m_pDoc->getMode() == m_filledMode)
        return;
    // The list is emptied before the rows, so that it does not ask for rows that are gone.
    m_pList->setItemCount(0);
    m_cache->lock();
    m_cache->clearRows();
    m_cache->unlock();
    requestRefill();
}

void CChannelListView::onPropertyChanged(const PA& address, uint32_t)
{
    // On the model's thread: each change is kept, and the view woken once.
    const int index = address.propIndex();
    // Labels are not among these: after an edit in this list onCellEdited and onHeaderEdited
    // update it themselves.
    if (index != I_CONN_STATE && index != I_CHANGED_STRUCTURE && index != I_BRIDGE)
        return;
    {
        std::lock_guard<std::mutex> guard(m_changesLock);
        // The raw address includes the property index, so a repeated change is kept once while two
        // properties of one node are kept apart.
        m_changedRows.insert(address.raw);
    }
    ui::postMessageOnce(handle(), ui::WM_APP_PROP_CHANGED);
}

void CChannelListView::takeChanges()
{
    std::set<uint32_t> changes;
    {
        std::lock_guard<std::mutex> guard(m_changesLock);
        // The swap keeps the lock short and leaves an empty set: a change arriving later goes
        // there and posts its own message.
        changes.swap(m_changedRows);
    }
    // While the document is replaced or synchronised the broadcast that follows refills.
    if (m_pDoc->isSynchronising())
        return;
    for (const uint32_t raw : changes) {
        const PA address(raw);
        // A connection change touches one row, found by the address without its property index; a
        // bridge or structure change can add or remove rows.
        if (address.propIndex() == I_CONN_STATE)
            refreshRow(address.nodeAddr());
        else
            requestRefill();
    }
}

ui::LRESULT CChannelListView::onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    switch (message) {
    case ui::WM_APP_LIST_UPDATE:
        refill();
        return 0;
    case ui::WM_APP_LIST_UPDATE_ROW:
        refreshRow(PA(static_cast<uint32_t>(lParam)));
        return 0;
    case ui::WM_APP_PROP_CHANGED:
        takeChanges();
        return 0;
    case ui::WM_APP_HEADER_RCLICK:
        onHeaderRightClick(lParam);
        return 0;
    case ui::WM_APP_POPUP_INIT:
        initPopup(*reinterpret_cast<ui::CPopupMenu*>(lParam));
        return 0;
    case ui::WM_APP_HEADER_EDITED:
        onHeaderEdited(static_cast<int>(lParam));
        return 0;
    case ui::WM_APP_CELL_EDITED:
        onCellEdited(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case ui::WM_DESTROY:
        if (m_bSubscribed) {
            {
                CPollPause pause(m_pDoc);
                m_pPollEngine->unsubscribe(this);
            }
            m_pDoc->getFacade().network().unsubscribeAll(this);
            m_bSubscribed = false;
        }
        // A list that was never filled must not overwrite the saved widths.
        if (m_bFilled)
            m_pList->saveColumnWidths(kListId);
        writeSettings();
        return 0;
    default:
        return CFormView::onMessage(message, wParam, lParam);
    }
}

// ---- selection ----

void CChannelListView::followSelection()
{
    // Only a channel address can have a row; for a device, a subnet or the second channel of a
    // bridged pair the mark is cleared.
    const PA selection = m_pDoc->getSelection();
    int row = -1;
    if (isChannelAddr(selection)) {
        m_cache->lock();
        row = m_cache->findRow(selection);
        m_cache->unlock();
    }
    if (row >= 0) {
        m_rowSelection.select(row);
    } else if (selection == PA_ROOT && m_rowSelection.select(0)) {
        // At the root the first row is marked and its channel becomes the document's selection;
        // had select(0) failed, the mark would be cleared instead.
        m_pDoc->setSelection(channelOfRow(0), true);
    } else {
        m_rowSelection.clear();
    }
}

void CChannelListView::onRowChosen(int row)
{
    const PA channel = channelOfRow(row);
    if (channel != PA_NONE)
        m_pDoc->setSelection(channel, true);
}

// ---- helpers ----

bool CChannelListView::isLocked() const { return m_pDoc->isConfigurationLocked() || m_pDoc->isOperationsLocked(); }

int CChannelListView::message(unsigned stringId, unsigned flags, const char* label)
{
    std::string text = res::loadString(stringId);
    if (label != nullptr) {
        // Only the first %s is replaced, and the label is never used as a format, so percent signs
        // in a group's name appear as they are.
        if (const size_t at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, label);
    }
    return ui::uiServices().messageBox(text, flags, this);
}

void CChannelListView::readSettings()
{
    // The order is what CSortPropAddr sorts by; the column only places the sort indicator in the
    // heading. Missing entries give position order, ascending, with every column shown.
    m_sortOrder = ui::Profile::getInt(kSection, "Ch Sort Order", CSortPropAddr::E_POSITION);
    m_sortColumn = ui::Profile::getInt(kSection, "Ch Sort Column", 0);
    m_bAscending = ui::Profile::getInt(kSection, "Ch Sort Ascending", 1) != 0;
    for (size_t column = 0; column < kColumns.size(); ++column)
        m_shown[column] = ui::Profile::getInt(kSection, kColumns[column].setting, 1) != 0;
}

void CChannelListView::writeSettings() const
{
    ui::Profile::writeInt(kSection, "Ch Sort Order", m_sortOrder);
    ui::Profile::writeInt(kSection, "Ch Sort Column", m_sortColumn);
    ui::Profile::writeInt(kSection, "Ch Sort Ascending", m_bAscending ? 1 : 0);
    for (size_t column = 0; column < kColumns.size(); ++column)
        ui::Profile::writeInt(kSection, kColumns[column].setting, m_shown[column] ? 1 : 0);
}
