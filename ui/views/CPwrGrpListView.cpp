/*
 * Shows the power groups as a list whose cells are pulled on demand from a sorted row cache, and
 * turns clicks, commands and label edits into calls on the document's facade. onInitialUpdate()
 * must run first: it fetches the access interfaces, creates the cache and subscribes the view.
 * Change notices do not touch the rows directly. They post a message, and onMessage() then calls
 * rebuildList(), which refills the cache under its lock and marks the row of the document's
 * selection again. Edits made here announce E_CONFIG_CHANGED on the document, the same notice that
 * makes onViewChange() ask for a rebuild.
 */
#include "ui/views/CPwrGrpListView.h"

#include <algorithm>

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QResizeEvent>

#include "core/STLString.h"
#include "document/INetworkSession.h"
#include "document/PollPause.h"
#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"
#include "res/Strings.h"
#include "ui/platform/CVLMXUIToolbox.h"
#include "ui/platform/Dc.h"
#include "ui/platform/GdiFont.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/Profile.h"
#include "ui/platform/UiServices.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CDynEditBox.h"
#include "ui/toolkit/CPopupMenu.h"
#include "ui/views/CDeviceListView.h"
#include "ui/views/ListNames.h"
#include "ui/views/ListViewLook.h"

namespace {

using PA = tagPROP_ADDR_BF;

constexpr const char* kPwrGrpListSection = "ListViews";
// The key under which the list keeps its column widths in the profile.
constexpr unsigned long kPwrGrpListId = 0xFABCFFC6;
// Property 15 of a node, and the bridging of channels: changes of either rebuild the list.
constexpr int I_PWR_GRP_LIST_STRUCTURE = 15;
// Layout: the band around the list and the caption box above it.
constexpr int kBand = 3;
constexpr int kCaptionHeight = 18;

// Gives the form its own list class for LIST_ID and null for other controls. The factory is handed
// to the CFormView constructor, before this class's members exist, so it captures nothing of the
// view.
ui::ControlFactory listFactory()
{
    return [](const res::DialogControl& control, QWidget* parent) -> QWidget* {
        return control.id == CPwrGrpListView::LIST_ID ? new CListCtrl4PwrGrp(parent) : nullptr;
    };
}

// The template's list, or one of the view's own when the template has none.
CListCtrl4PwrGrp* listOf(ui::CFormView& view)
{
    auto* list = dynamic_cast<CListCtrl4PwrGrp*>(view.controls().item(CPwrGrpListView::LIST_ID));
    return list != nullptr ? list : new CListCtrl4PwrGrp(&view);
}

// Unpacks x from the low 16 bits and y from the next 16. The casts to int16_t keep the sign, so a
// pointer dragged just left of the list arrives as 0xFFFF and becomes -1, not 65535.
QPoint pointOf(ui::LPARAM lParam)
{
    return {static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
}

} // namespace

// The initialisers run in the order of the declarations: the base first, whose controls listOf()
// searches, then m_list, then m_rowSelection, which needs the finished list. A document of another
// type leaves m_pDoc null, and the view then stays without a cache.
CPwrGrpListView::CPwrGrpListView(CDocumentBase* document, QWidget* parent)
    : CFormView(TEMPLATE_ID, document, parent, listFactory()), m_pDoc(dynamic_cast<CTarnixDoc*>(document)),
      m_list(listOf(*this)), m_rowSelection(*m_list, [this](int row) { onRowChosen(row); })
{
    // The list asks this view for its cell texts and images through getCell(); it is not filled
    // cell by cell here.
    m_list->setOwnerData(this);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Read before the first rebuild, so that the rows are sorted in the remembered direction from
    // the start. Without a stored value the order is ascending.
    m_bAscending = ui::Profile::getInt(kPwrGrpListSection, "Pwr Grp Sort Ascending", 1) != 0;

    // Only the name column sorts; clicks on the On and Off headers are ignored.
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column == 0)
            setSortColumn(column);
    });
    connect(m_list, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { onCellClick(index.row(), index.column()); });
    // Draws the cell released again after a double click, whose second press may have left it
    // looking pressed.
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.column() == CPwrGrpListCtrlCache::CELL_ON || index.column() == CPwrGrpListCtrlCache::CELL_OFF)
            pressCell(index.row(), index.column(), false);
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) { onContextMenu(point); });

    const auto addGroup = [this] { addPowerGroup(); };
    const auto canAddGroup = [this](ui::CmdUI& state) { state.enable(isCommandEnabled(res::ID_EDIT_ADD_GROUP)); };
    onCommand(res::ID_EDIT_ADD_GROUP, addGroup);
    onCommand(res::ID_POPUP_ADD_GROUP, addGroup);
    onUpdateCommand(res::ID_EDIT_ADD_GROUP, canAddGroup);
    onUpdateCommand(res::ID_POPUP_ADD_GROUP, canAddGroup);
    onCommand(res::ID_EDIT_RENAME, [this] { renameGroup(); });
    onCommand(res::ID_GROUP_RENAME, [this] { renameGroup(); });
    onCommand(res::ID_EDIT_DELETE, [this] { deleteGroup(); });
    onCommand(res::ID_GROUP_CLEAR, [this] { clearGroup(); });
    for (unsigned id : {res::ID_EDIT_RENAME, res::ID_EDIT_DELETE}) {
        onUpdateCommand(id, [this, id](ui::CmdUI& state) {
            // Rename and delete are also meaningful to other panes. Without the focus this view
            // passes the question on instead of greying the command for them.
            if (!m_list->hasFocus()) {
                state.continueRouting();
                return;
            }
            state.enable(isCommandEnabled(id));
        });
    }
}

CPwrGrpListView::~CPwrGrpListView()
{
    // Has to happen here, while the members and this class's onMessage() are still in place: once
    // the base destructor runs, virtual calls no longer reach this class.
    destroyWindow();
    ui::Profile::writeInt(kPwrGrpListSection, "Pwr Grp Sort Ascending", m_bAscending ? 1 : 0);
}

void CPwrGrpListView::onInitialUpdate()
{
    if (m_pDoc == nullptr)
        return;
    // The set-up is done while the first rebuild has not yet succeeded. Later calls skip it and
    // only refill the list.
    if (!m_bInitialised) {
        CVorUzuFacade& facade = m_pDoc->getFacade();
        m_pDevAccess = &facade;
        m_pPropAccess = &facade;
        m_pPwrAccess = &facade;
        m_pPollEngine = &m_pDoc->getPollEngine();
        m_cache = std::make_unique<CPwrGrpListCtrlCache>(m_pDevAccess, m_pPropAccess, m_pPwrAccess);
        setUpList();
        {
            // Polling is paused while the engine's set of subscribers changes; WM_DESTROY does the
            // same for the way out.
            CPollPause pause(m_pDoc);
            m_pPollEngine->subscribe(this);
        }
        // Address 0 hears every change of the tree.
        facade.network().subscribe(this, PA_ROOT);
        // Tells WM_DESTROY that there is something to unsubscribe and that column widths are worth
        // saving.
        m_bSubscribed = true;
        // The view starts with the system group selected. PA_ROOT is the fallback value, which
        // followSelection() can later replace by the first row.
        PA system = PA_ROOT;
        m_pPwrAccess->getSystemPwrGroup(system);
        m_pDoc->setSelection(system, true);
    }
    m_list->clearColumnColors(false);
    m_list->clearCellColors(false);
    m_list->clearCellTextColors(false);
    m_list->setItemCount(0);
    rebuildList();
}

void CPwrGrpListView::setUpList()
{
    auto small = std::make_shared<ui::ImageList>();
    // Seven fillers take the indexes 0 to 6, so that the icon added after them gets index 7, which
    // is IMG_GROUP. Changing the number of fillers shifts the group picture.
    for (int i = 0; i < 7; ++i)
        small->addIcon(402);
    small->addIcon(424);
    // The pressed and released pictures of the On and Off cells; drawn at the rows' size.
    auto pressed = std::make_shared<ui::ImageList>();
    // The order gives the indexes: 402 is 0, 442 is 1 (IMG_PRESSED) and 440 is 2 (IMG_RELEASED).
    // It must stay in step with EImage in the cache.
    for (unsigned icon : {402u, 442u, 440u})
        pressed->addIcon(icon);
    m_list->setImageList(pressed, small);
    m_list->insertColumn(0, "Group name", ui::LVCFMT_LEFT, 140, 0, true, "Power group name");
    m_list->insertColumn(1, "On", ui::LVCFMT_LEFT, 35, 1, true, "On");
    m_list->insertColumn(2, "Off", ui::LVCFMT_LEFT, 35, 2, true, "Off");
    m_list->setImageColumn(1);
    m_list->setImageColumn(2);
    applyListSkinColours(*m_list);
    m_list->show();
    layoutControls();
}

// ---- rows ----

void CPwrGrpListView::postUpdate() { CVLMXUIToolbox::postMessageOnce(handle(), ui::WM_APP_LIST_UPDATE, 0, 0); }

// Refills the cache from the current groups and gives the list its new row count. Polling is
// paused and drawing is off meanwhile, so no half-filled state is painted.
void CPwrGrpListView::rebuildList()
{
    if (m_cache == nullptr)
        return;
    // The user-interface thread does not wait for a busy cache. It posts the update message again
    // and retries when that message arrives.
    if (!m_cache->tryLock()) {
        postUpdate();
        return;
    }
    {
        CPollPause pause(m_pDoc);
        // On the first pass the columns still have the widths of setUpList(); saving them would
        // overwrite the stored widths before they are loaded below.
        if (m_bInitialised)
            m_list->saveColumnWidths(kPwrGrpListId);
        m_list->setRedraw(false);
        CSTLVector<PA> groups;
        m_pPwrAccess->getPwrGroups(groups);
        m_cache->clear();
        m_cache->addRows(groups);
        m_list->setItemCount(m_cache->getRowCount());
        m_list->setSortIndicator(m_sortColumn, m_bAscending);
        // addRows() has already sorted by the order the cache knew. This sorts again only if the
        // key or direction differs, as after loading a descending order from the profile.
        m_cache->setSortOrder(static_cast<uint32_t>(m_sortKey), m_bAscending);
        m_bInitialised = true;
        m_list->loadColumnWidths(kPwrGrpListId);
        m_list->setRedraw(true);
        update();
    }
    // Unlocked before followSelection(), which may change the document's selection and call into
    // the device list.
    m_cache->unlock();
    followSelection();
}

// The lock is held from finding the row until its cell is copied out, because the row pointer
// belongs to the cache and a rebuild would invalidate it. False means no cache, no such row or no
// such cell.
bool CPwrGrpListView::getCell(int item, int subItem, std::string& text, int& image)
{
    if (m_cache == nullptr)
        return false;
    m_cache->lock();
    const CListCtrlRow* row = m_cache->getRow(item);
    const bool found = row != nullptr && row->getCell(subItem, text, image);
    m_cache->unlock();
    return found;
}

// Yields PA_NONE for a row outside the list or before the cache exists; callers use that as the
// test for "no group here".
PA CPwrGrpListView::groupOfRow(int row) const
{
    const CListCtrlRow* entry = m_cache != nullptr ? m_cache->getRow(row) : nullptr;
    return entry != nullptr ? entry->m_key : PA_NONE;
}

std::string CPwrGrpListView::labelOf(const PA& group) const { return nodeLabel(*m_pPropAccess, group); }

// ---- selection ----

bool CPwrGrpListView::selectRow(int row)
{
    // The marking comes first; when it fails, the document's selection stays as it was.
    if (!m_rowSelection.select(row))
        return false;
    onRowChosen(row);
    return true;
}

bool CPwrGrpListView::selectedRow(int& row) const { return m_rowSelection.marked(row); }

// Brings the marked row and the device list in line with the document's selection. A selection
// that is not a power group leaves both alone, apart from the case of PA_ROOT below.
void CPwrGrpListView::followSelection()
{
    if (m_pDoc == nullptr || m_cache == nullptr)
        return;
    const PA selection = m_pDoc->getSelection();
    const int row = m_cache->findRow(selection);
    if (row >= 0) {
        m_rowSelection.select(row);
        if (m_pDeviceList != nullptr)
            m_pDeviceList->setPowerGroup(selection);
        return;
    }
    const QWidget* focused = QApplication::focusWidget();
    // With nothing particular selected, the first row is taken only if the focus is inside this
    // view. Otherwise the view would change the selection while the user works elsewhere.
    if (selection == PA_ROOT && m_list->getItemCount() > 0 && focused != nullptr && isAncestorOf(focused)) {
        m_rowSelection.select(0);
        const PA first = groupOfRow(0);
        m_pDoc->setSelection(first, true);
        if (m_pDeviceList != nullptr)
            m_pDeviceList->setPowerGroup(first);
    }
}

// Setting the same group again is skipped, so repeated calls for one row, such as from selectRow()
// and the row selection's callback, do no further work.
void CPwrGrpListView::onRowChosen(int row)
{
    const PA group = groupOfRow(row);
    if (group == PA_NONE || m_pDoc->getSelection() == group)
        return;
    m_pDoc->setSelection(group, true);
}

// ---- notifications ----

void CPwrGrpListView::onViewChange(IView* /*sender*/, int kind, const PA& /*address*/)
{
    if (m_pDoc == nullptr || m_pDoc->isSynchronising())
        return;
    if (kind == E_STATE_CHANGED || kind == E_CONFIG_CHANGED) {
        // Emptied at once, so that rows of the old configuration are not shown or clicked until
        // the posted rebuild runs.
        m_list->setItemCount(0);
        postUpdate();
    } else if (kind == E_SELECTION_CHANGED && isVisible()) {
        followSelection();
    }
}

void CPwrGrpListView::onPropertyChanged(const PA& address, uint32_t /*reserved*/)
{
    if (m_pDoc == nullptr || m_pDoc->isSynchronising())
        return;
    // The raw address travels in the message's lParam, and onMessage() builds the PA from it again
    // to read the property index. Nothing of the list is touched here, as the notice may come from
    // another thread.
    CVLMXUIToolbox::postMessageOnce(handle(), ui::WM_APP_PROP_CHANGED, 0, static_cast<ui::LPARAM>(address.raw));
}

ui::LRESULT CPwrGrpListView::onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    switch (message) {
    case ui::WM_APP_LIST_UPDATE: rebuildList(); return 0;
    case ui::WM_APP_PROP_CHANGED: {
        const int index = PA(static_cast<uint32_t>(lParam)).propIndex();
        if (index == I_PWR_GRP_LIST_STRUCTURE || index == I_BRIDGE)
            postUpdate();
        return 0;
    }
    // Posted by addPowerGroup(). It takes the focus and announces the selection again, so that
    // views which follow it catch up.
    case ui::WM_APP_VIEW_REQUEST:
        setFocus();
        m_pDoc->notifyViews(nullptr, E_SELECTION_CHANGED, m_pDoc->getSelection());
        return 0;
    case ui::WM_APP_POPUP_INIT: {
        auto* menu = reinterpret_cast<ui::CPopupMenu*>(lParam);
        if (menu != nullptr && menu->menu() != nullptr)
            updatePopupMenu(*menu->menu(), static_cast<unsigned>(wParam));
        return 0;
    }
    case ui::WM_APP_CELL_EDITED: onEditEnded(static_cast<int>(wParam)); return 0;
    case ui::WM_LBUTTONDOWN:
    case ui::WM_LBUTTONUP:
    case ui::WM_MOUSEMOVE: onMouse(message, wParam, lParam); return 0;
    case ui::WM_SIZE: layoutControls(); return 0;
    case ui::WM_DESTROY:
        // The flag makes a second destroy message harmless. The widths are saved here because the
        // list still exists at this point.
        if (m_bSubscribed) {
            {
                CPollPause pause(m_pDoc);
                m_pPollEngine->unsubscribe(this);
            }
            m_pDoc->getFacade().network().unsubscribeAll(this);
            m_bSubscribed = false;
            m_list->saveColumnWidths(kPwrGrpListId);
        }
        return 0;
    default: return CFormView::onMessage(message, wParam, lParam);
    }
}

// ---- clicks: the On and Off cells ----

void CPwrGrpListView::onMouse(unsigned message, ui::WPARAM buttons, ui::LPARAM lParam)
{
    const QPoint point = pointOf(lParam);
    if (message == ui::WM_LBUTTONDOWN) {
        int row = -1;
        int column = -1;
        if (!m_list->subItemHitTest(point, row, column))
            return;
        m_pressedRow = row;
        m_pressedColumn = column;
        if (column == CPwrGrpListCtrlCache::CELL_ON || column == CPwrGrpListCtrlCache::CELL_OFF)
            pressCell(row, column, true);
        return;
    }
    if (m_pressedRow < 0)
        return;
    // Moving inside the pressed cell changes nothing. Anything else that gets past this point,
    // leaving the cell, letting go or moving without the left button, ends the press. After a
    // press on row 4, column 1, a move to row 5 releases the cell and sets both members to -1, so
    // moving back does not press it again.
    if (message == ui::WM_MOUSEMOVE && (buttons & Qt::LeftButton) != 0) {
        int row = -1;
        int column = -1;
        if (m_list->subItemHitTest(point, row, column) && row == m_pressedRow && column == m_pressedColumn)
            return;
    }
    pressCell(m_pressedRow, m_pressedColumn, false);
    m_pressedRow = -1;
    m_pressedColumn = -1;
}

void CPwrGrpListView::pressCell(int row, int column, bool pressed)
{
    // The row is redrawn only when the look really changed, which spares repaints during mouse
    // moves.
    if (m_cache != nullptr && m_cache->setCellPressed(row, column, pressed))
        m_list->redrawItems(row, row);
}

// Only the operations lock stops switching; a locked configuration still allows it, unlike the
// editing commands, which ask isLocked().
void CPwrGrpListView::onCellClick(int row, int column)
{
    const PA group = groupOfRow(row);
    if (group == PA_NONE || column < 0) {
        followSelection();
        return;
    }
    if (m_pDoc->isOperationsLocked())
        return;
    m_clickedColumn = column;
    if (column == CPwrGrpListCtrlCache::CELL_ON) {
        pressCell(row, column, false);
        switchMembers(group, true);
    } else if (column == CPwrGrpListCtrlCache::CELL_OFF) {
        // Drawn released before the question opens, so the cell does not look pressed while the
        // box waits.
        pressCell(row, column, false);
        CSTLVector<PA> members;
        m_pPwrAccess->getPwrGroupMembers(members, group);
        // A group without members is not worth a question. Switching on, above, is done without
        // asking.
        if (members.size() > 0) {
            if (message(std::string(res::stringOf<res::IDS_POWER_OFF_ALL_DEVICES>()),
                        ui::MB_OKCANCEL | ui::MB_ICONQUESTION) == ui::IDOK)
                switchMembers(group, false);
        }
    }
    followSelection();
}

// Writes the wish, I_DESIRED_PWR_ON, to each member device in turn; the group itself holds no
// state that is set here.
void CPwrGrpListView::switchMembers(const PA& group, bool on)
{
    CSTLVector<PA> members;
    m_pPwrAccess->getPwrGroupMembers(members, group);
    for (const PA& device : members)
        m_pPropAccess->setProperty(makePA(device, I_DESIRED_PWR_ON), on);
}

// ---- context menu and commands ----

void CPwrGrpListView::onContextMenu(const QPoint& point)
{
    int row = -1;
    int column = -1;
    // The marked row only has to exist. The hit test then overwrites row, so the menu is chosen by
    // the row under the pointer.
    if (!selectedRow(row) || !m_list->subItemHitTest(point, row, column)) {
        followSelection();
        return;
    }
    const PA group = groupOfRow(row);
    // Only the name cell has a menu, and the system group has none, as it can be neither renamed
    // nor deleted.
    if (column != 0 || group == PA_NONE || m_pPwrAccess->isSystemPwrGroup(group))
        return;
    ui::CPopupMenu menu;
    // The point is in the coordinates of the list's viewport and is mapped to the view that shows
    // the menu.
    if (menu.loadMenu(m_pPwrAccess->isSubnetPwrGroup(group) ? MENU_SUBNET_GROUP : MENU_USER_GROUP))
        menu.show(*this, m_list->viewport()->mapTo(this, point));
}

// Rename is possible in both menus, delete and clear only in the one for user groups, and clear
// needs at least one member. Other commands are greyed, while entries with id 0 keep their state.
void CPwrGrpListView::updatePopupMenu(QMenu& menu, unsigned menuId)
{
    int row = -1;
    const bool selected = selectedRow(row);
    const bool allowed = selected && !isLocked();
    CSTLVector<PA> members;
    const bool hasMembers = selected && m_pPwrAccess->getPwrGroupMembers(members, groupOfRow(row)) && members.size() > 0;
    for (QAction* action : menu.actions()) {
        const unsigned id = ui::commandIdOf(action);
        if (id == res::ID_GROUP_RENAME || (menuId == MENU_USER_GROUP && id == res::ID_EDIT_DELETE))
            action->setEnabled(allowed);
        else if (menuId == MENU_USER_GROUP && id == res::ID_GROUP_CLEAR)
            action->setEnabled(allowed && hasMembers);
        else if (id != 0)
            action->setEnabled(false);
    }
}

// Judges by the document's selection, not the marked row. Commands not listed, such as
// ID_GROUP_CLEAR, yield false; that one gets its state from updatePopupMenu().
bool CPwrGrpListView::isCommandEnabled(unsigned id)
{
    if (m_pDoc == nullptr || m_cache == nullptr || isLocked())
        return false;
    const PA selection = m_pDoc->getSelection();
    switch (id) {
    case res::ID_EDIT_ADD_GROUP:
    case res::ID_POPUP_ADD_GROUP: {
        CSTLVector<PA> bridges;
        m_pDevAccess->getBridges(bridges, PA_ROOT);
        // Adding a group makes sense once there is a device to put in it, so one bridge with one
        // device is enough and the search stops there.
        for (const PA& bridge : bridges) {
            CSTLVector<PA> devices;
            if (m_pDevAccess->getDevices(devices, bridge) && devices.size() > 0)
                return true;
        }
        return false;
    }
    case res::ID_EDIT_RENAME: return !m_pPwrAccess->isSystemPwrGroup(selection);
    case res::ID_EDIT_DELETE:
        return !m_pPwrAccess->isSystemPwrGroup(selection) && !m_pPwrAccess->isSubnetPwrGroup(selection);
    default: return false;
    }
}

// The new name is worked out from the groups that exist beforehand, so the list has to be fetched
// before the group is added. The selection then goes to the system group, not to the new one.
void CPwrGrpListView::addPowerGroup()
{
    if (!isCommandEnabled(res::ID_EDIT_ADD_GROUP))
        return;
    CSTLVector<PA> groups;
    m_pPwrAccess->getPwrGroups(groups);
    PA added;
    m_pPwrAccess->addPwrGroup(nextGroupName(*m_pPropAccess, groups), added);
    PA system;
    if (m_pPwrAccess->getSystemPwrGroup(system))
        m_pDoc->setSelection(system, true);
    m_pDoc->notifyViews(nullptr, E_CONFIG_CHANGED, PA_ROOT);
    // Posted rather than called, so that focus and selection are handled after this command has
    // returned.
    ui::postMessage(handle(), ui::WM_APP_VIEW_REQUEST, 0, 0);
}

// Only opens the editor on the name cell. The new name arrives later with WM_APP_CELL_EDITED and
// is stored by onEditEnded().
void CPwrGrpListView::renameGroup()
{
    int row = -1;
    if (isLocked() || !m_list->hasFocus() || !selectedRow(row))
        return;
    m_clickedColumn = 0;
    if (m_pPwrAccess->isSystemPwrGroup(groupOfRow(row)))
        return;
    m_bEditing = true;
    m_list->beginEdit(row, 0);
}

void CPwrGrpListView::onEditEnded(int row)
{
    m_bEditing = false;
    const PA group = groupOfRow(row);
    const std::string text = m_list->getEditText();
    // The locks are asked again because they may have changed while the user typed. An empty text
    // keeps the old name.
    if (group == PA_NONE || text.empty() || isLocked())
        return;
    m_pPropAccess->setProperty(makePA(group, I_CANVAS_LABEL), CSTLString(text.c_str()));
    // Shows the new name at once in the old place; a rebuild is what sorts the row to its new one.
    if (m_cache->refreshRow(group))
        m_list->redrawItems(row, row);
    m_pDoc->notifyViews(nullptr, E_CONFIG_CHANGED, PA_ROOT);
}

void CPwrGrpListView::deleteGroup()
{
    if (isLocked())
        return;
    // While a name is being edited, the delete command belongs to the text in the edit box and
    // must not remove the group.
    if (m_list->isEditing()) {
        if (ui::CDynEditBox* box = m_list->editBox())
            box->del();
        return;
    }
    int row = -1;
    if (!selectedRow(row))
        return;
    const PA group = groupOfRow(row);
    if (message(withName(res::stringOf<res::IDS_DO_WANT_DELETE_GROUP>(), labelOf(group)),
                ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return;
    m_pPwrAccess->removePwrGroup(group);
    m_pDoc->notifyViews(nullptr, E_CONFIG_CHANGED, PA_ROOT);
}

// Takes the members out but keeps the group. The members are first collected in a local vector, so
// the loop does not walk a list that shrinks under it.
void CPwrGrpListView::clearGroup()
{
    int row = -1;
    if (isLocked() || !selectedRow(row))
        return;
    const PA group = groupOfRow(row);
    if (message(withName(res::stringOf<res::IDS_DO_WANT_CLEAR_GROUP>(), labelOf(group)), ui::MB_YESNO) != ui::IDYES)
        return;
    CSTLVector<PA> members;
    m_pPwrAccess->getPwrGroupMembers(members, group);
    for (const PA& device : members)
        if (!m_pPwrAccess->removePwrGroupMember(group, device))
            break;
    m_pDoc->notifyViews(nullptr, E_CONFIG_CHANGED, PA_ROOT);
}

// A click on the current column turns the direction round. Since column 0 is both the initial
// column and the only one that the header passes on, each such click does so.
void CPwrGrpListView::setSortColumn(int column)
{
    if (column == m_sortColumn)
        m_bAscending = !m_bAscending;
    m_sortKey = 0;
    m_sortColumn = column;
    if (m_cache != nullptr)
        m_cache->setSortOrder(static_cast<uint32_t>(m_sortKey), m_bAscending);
    m_list->setSortIndicator(column, m_bAscending);
    m_list->viewport()->update();
    followSelection();
}

// ---- layout and drawing ----

void CPwrGrpListView::resizeEvent(QResizeEvent* event)
{
    CFormView::resizeEvent(event);
    layoutControls();
}

// Places the list below the caption and inside the band. A view of 200 by 300 puts it at 3, 21
// with a size of 194 by 276. Below 30 by 8 the old geometry stays; at that limit the list still
// gets 2 by 6, so the sizes never turn negative.
void CPwrGrpListView::layoutControls()
{
    if (height() < 30 || width() < 8)
        return;
    const int top = kBand + kCaptionHeight;
    m_list->setGeometry(kBand, top, width() - 2 * kBand, height() - top - kBand);
}

void CPwrGrpListView::onDraw(ui::Dc& dc)
{
    const ui::CBitmapPool& pool = *ui::getBitmapPool();
    const QRect list = m_list->geometry();
    dc.fillSolidRect({0, 0, width(), height()}, pool.getColor(1012));
    // QRect's right() and bottom() name the last pixel inside, hence the + 1 for an edge that lies
    // just outside. In a view 200 wide, list.right() is 196 and the band ends at 200.
    const ui::Rect band{list.left() - kBand, list.top() - kBand, list.right() + 1 + kBand, list.bottom() + 1 + kBand};
    dc.fillSolidRect(band, pool.getColor(1013));
    dc.frameRect({band.left - 1, band.top - 1, band.right + 1, band.bottom + 1}, pool.getColor(1016));
    // The caption box above the list.
    const ui::Rect box{list.left(), 1, list.right() + 1, kBand + kCaptionHeight - 1};
    dc.selectPen(ui::PS_SOLID, 1, pool.getColor(1016));
    dc.selectBrush(pool.getColor(1015));
    dc.roundRect(box, 5, 5);
    // Static, so the font is made at the first drawing and then reused.
    static const ui::GdiFont font{13, 0, 400, false, false, "Tahoma"};
    constexpr std::string_view caption = res::stringOf<res::IDS_CONFIGURATION>();
    dc.selectFont(font);
    dc.setBkMode(ui::TRANSPARENT);
    dc.setTextColor(pool.getColor(1014));
    dc.setTextAlign(ui::TA_LEFT | ui::TA_BOTTOM);
    dc.extTextOut(box.left + 4, box.bottom - 2, ui::ETO_CLIPPED,
                  ui::Rect{list.left() - 3, box.top, list.right() + 7, box.bottom},
                  QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
}

// ---- helpers ----

bool CPwrGrpListView::isLocked() const
{
    return m_pDoc == nullptr || m_pDoc->isConfigurationLocked() || m_pDoc->isOperationsLocked();
}

int CPwrGrpListView::message(const std::string& text, unsigned flags)
{
    return ui::uiServices().messageBox(text, flags, this);
}
