// The editing commands of the device list: adding and binding devices, insert, replace, copy,
// cut, paste, delete, rename, and the commands of the power-group columns. Each works on the
// row at the list's selection mark and goes through the document's facade.
#include <optional>

#include <QMenu>

#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "core/STLString.h"
#include "document/PollPause.h"
#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"
#include "res/Strings.h"
#include "ui/platform/SysColors.h"
#include "ui/platform/UiServices.h"
#include "ui/toolkit/CDynEditBox.h"
#include "ui/views/CDeviceListView.h"
#include "ui/views/IDeviceListShell.h"
#include "ui/views/ListNames.h"

namespace {

using PA = tagPROP_ADDR_BF;


// The commands of the row menu: enabled by the list's rule only while the list has the focus.
constexpr unsigned kRowMenuCommands[] = {
    res::ID_EDIT_INSERT_NEW_DEVICE, res::ID_EDIT_REPLACE, res::ID_EDIT_REPLACE_WITH_NEW_DEVICE,
    res::ID_EDIT_RENAME,           res::ID_EDIT_DELETE,  res::ID_EDIT_CUT,
    res::ID_EDIT_COPY,             res::ID_EDIT_PASTE,   res::ID_EDIT_INSERT,
    res::ID_EDIT_PASTE_TO_SUBNET};

// The device list's own commands, each enabled by isCommandEnabled.
constexpr unsigned kListCommands[] = {
    res::ID_EDIT_ADD_DEVICE,   res::ID_ACTION_ADD_PHYSICAL_DEVICE, res::ID_ACTION_DISCONNECT_PHYSICAL_DEVICE,
    res::ID_EDIT_DELETE,       res::ID_EDIT_INSERT,                res::ID_EDIT_RENAME,
    res::ID_EDIT_INSERT_NEW_DEVICE, res::ID_EDIT_PASTE_TO_SUBNET, res::ID_EDIT_REPLACE,
    res::ID_EDIT_REPLACE_WITH_NEW_DEVICE, res::ID_EDIT_COPY,     res::ID_EDIT_CUT,
    res::ID_EDIT_PASTE};

// The columns whose visibility is a setting. isCommandEnabled has no case for these ids and would
// answer false, so registerCommands and updatePopupMenu handle them separately.
constexpr unsigned kDeviceColumnToggles[] = {res::ID_COLUMN_DEVICE_NAME, res::ID_COLUMN_ON, res::ID_COLUMN_MODEL,
                                       res::ID_COLUMN_SERIAL, res::ID_COLUMN_POSITION};

// Taking the array by reference lets the compiler supply N; passed as a pointer, the list would
// lose its length.
template <size_t N>
bool contains(const unsigned (&ids)[N], unsigned id)
{
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

} // namespace

void CDeviceListView::registerCommands()
{
    for (unsigned id : kListCommands) {
        // The id is captured by value, because the loop variable is gone by the time the handler
        // runs.
        onUpdateCommand(id, [this, id](ui::CmdUI& state) {
            // Without the focus the question is passed on instead of answered, so that Copy or
            // Delete can still be enabled for whatever else handles it. The list commands outside
            // the row menu are answered regardless of focus.
            if (contains(kRowMenuCommands, id) && !m_list->hasFocus()) {
                state.continueRouting();
                return;
            }
            state.enable(isCommandEnabled(id));
        });
    }
    onCommand(res::ID_EDIT_ADD_DEVICE, [this] { addNewDevice(); });
    onCommand(res::ID_ACTION_ADD_PHYSICAL_DEVICE, [this] { addPhysicalDevice(); });
    onCommand(res::ID_ACTION_DISCONNECT_PHYSICAL_DEVICE, [this] { disconnectPhysicalDevice(); });
    onCommand(res::ID_EDIT_DELETE, [this] { deleteDevice(); });
    onCommand(res::ID_EDIT_INSERT, [this] { insertClipboardDevice(); });
    onCommand(res::ID_EDIT_RENAME, [this] { renameDevice(); });
    onCommand(res::ID_EDIT_INSERT_NEW_DEVICE, [this] { insertNewDevice(); });
    onCommand(res::ID_EDIT_PASTE_TO_SUBNET, [this] { pasteToSubnet(); });
    onCommand(res::ID_EDIT_REPLACE, [this] { replaceWithNewDevice(); });
    // Two ids lead to one action, and they share a case in isCommandEnabled too.
    onCommand(res::ID_EDIT_REPLACE_WITH_NEW_DEVICE, [this] { replaceWithNewDevice(); });
    onCommand(res::ID_EDIT_COPY, [this] { copyDevice(false); });
    onCommand(res::ID_EDIT_CUT, [this] { copyDevice(true); });
    onCommand(res::ID_EDIT_PASTE, [this] { pasteDevice(); });

    // Both ids for adding a group ask about ID_EDIT_ADD_GROUP, so they are enabled and disabled
    // together.
    const auto canAddGroup = [this](ui::CmdUI& state) { state.enable(isCommandEnabled(res::ID_EDIT_ADD_GROUP)); };
    onUpdateCommand(res::ID_EDIT_ADD_GROUP, canAddGroup);
    onUpdateCommand(res::ID_POPUP_ADD_GROUP, canAddGroup);
    onCommand(res::ID_EDIT_ADD_GROUP, [this] { addPowerGroup(); });
    onCommand(res::ID_POPUP_ADD_GROUP, [this] { addPowerGroup(); });
    // No update handler is registered here for rename, clear and delete of a group;
    // updatePopupMenu sets their state from isCommandEnabled when the menu is prepared.
    onCommand(res::ID_GROUP_RENAME, [this] { renamePowerGroup(); });
    onCommand(res::ID_GROUP_CLEAR, [this] { clearPowerGroup(); });
    onCommand(res::ID_GROUP_DELETE, [this] { deletePowerGroup(); });
    for (unsigned id : kDeviceColumnToggles) {
        onCommand(id, [this, id] { toggleColumnSetting(id); });
        onUpdateCommand(id, [this, id](ui::CmdUI& state) {
            state.enable();
            state.setCheck(isColumnCommandChecked(id) ? 1 : 0);
        });
    }
}

bool CDeviceListView::isCommandEnabled(unsigned id)
{
    // Besides disabling everything while the view is locked, this protects the cases below, which
    // use the document and the rows.
    if (m_pDoc == nullptr || m_cache == nullptr || isLocked())
        return false;
    int row = -1;
    const bool selected = selectedRow(row);
    const CListCtrlRow* entry = selected ? rowAt(row) : nullptr;
    const PA device = selected ? deviceOfRow(row) : PA_NONE;
    const bool editing = m_list->isEditing();
    const bool inPowerView = m_pDoc->getAppView() == CAppState::CAppView(CAppState::CAppView::PWR_GROUP_LIST);
    CCfgDevInfo info;
    // True only when the device could be read and its type is 0. With no device, or a failed read,
    // it is false and does not block a command by itself.
    const bool unknown = device != PA_NONE && m_pDevAccess->getDevInfo(info, device) && info.m_devType == 0;
    // This also holds for a configured device with a physical one bound to it, not just for
    // physical-only rows. Replace, cut and paste are therefore off for a device that is present.
    const bool physical = entry != nullptr && entry->m_bPresent;
    const bool clipboard = m_clipboard != PA_NONE;

    switch (id) {
    case res::ID_EDIT_ADD_DEVICE: return !editing && !inPowerView;
    case res::ID_ACTION_ADD_PHYSICAL_DEVICE:
        // Needs a row that is physical only, and one whose device is not reported as
        // malfunctioning.
        return entry != nullptr && entry->m_bPresent && !entry->m_bInConfig && !entry->m_physInfo.m_bMalfunction;
    case res::ID_ACTION_DISCONNECT_PHYSICAL_DEVICE: {
        int state = 0;
        // The property is read into state before state is tested. A failed read counts as nothing
        // to disconnect.
        return isOnline() && device != PA_NONE && !unknown && !inPowerView &&
               m_pPropAccess->getProperty(makePA(device, I_CONN_STATE), state) && state != 0;
    }
    // Not barred in the power-group view, since deleteDevice can take a device out of the shown
    // group instead of out of the configuration.
    case res::ID_EDIT_DELETE: return selected && !editing;
    case res::ID_EDIT_INSERT: return selected && !inPowerView && clipboard && !editing && !unknown;
    case res::ID_EDIT_RENAME: return selected && m_settings.showName;
    case res::ID_EDIT_INSERT_NEW_DEVICE: return selected && !inPowerView && !editing && !unknown;
    // Needs no selected row, because the command starts from the clipboard device. A selected
    // device of unknown type still turns it off.
    case res::ID_EDIT_PASTE_TO_SUBNET: return clipboard && !editing && !unknown && !inPowerView;
    case res::ID_EDIT_REPLACE:
    case res::ID_EDIT_REPLACE_WITH_NEW_DEVICE: return selected && !physical && !inPowerView && !editing && !unknown;
    case res::ID_EDIT_COPY: return selected && !inPowerView && !editing && !unknown;
    case res::ID_EDIT_CUT: return selected && !physical && !inPowerView && !editing && !unknown;
    case res::ID_EDIT_PASTE:
        // A device cannot be pasted over itself, hence the comparison of the clipboard with the
        // selected one.
        return selected && !physical && !inPowerView && clipboard && m_clipboard != device && !editing && !unknown;
    case res::ID_EDIT_ADD_GROUP:
    case res::ID_POPUP_ADD_GROUP: {
        CSTLVector<PA> bridges;
        // One bridge with at least one device is enough, and the search stops there. A
        // configuration without devices has nothing to put in a group.
        m_pDevAccess->getBridges(bridges, PA_ROOT);
        for (const PA& bridge : bridges) {
            CSTLVector<PA> devices;
            if (m_pDevAccess->getDevices(devices, bridge) && devices.size() > 0)
                return true;
        }
        return false;
    }
    case res::ID_GROUP_RENAME:
    // The group commands go by the column last right-clicked and not by the selected row.
    case res::ID_GROUP_DELETE: return powerGroupOfColumn(m_rightClickedColumn) != PA_NONE;
    case res::ID_GROUP_CLEAR: {
        const PA group = powerGroupOfColumn(m_rightClickedColumn);
        CSTLVector<PA> members;
        return group != PA_NONE && m_pPwrAccess->getPwrGroupMembers(members, group) && members.size() > 0;
    }
    default: return false;
    }
}

void CDeviceListView::updatePopupMenu(QMenu& menu, unsigned menuId)
{
    for (QAction* action : menu.actions()) {
        const unsigned id = ui::commandIdOf(action);
        // An action without a command id keeps the state it has.
        if (id == 0)
            continue;
        // The toggles stay enabled whatever is selected, as they change just the view's settings
        // and not the document.
        if (menuId == MENU_COLUMN && contains(kDeviceColumnToggles, id)) {
            action->setCheckable(true);
            action->setChecked(isColumnCommandChecked(id));
            action->setEnabled(true);
            continue;
        }
        action->setEnabled(isCommandEnabled(id));
    }
}

// ---- clipboard ----

void CDeviceListView::copyDevice(bool cut)
{
    int row = -1;
    if (m_list->isEditing() || !selectedRow(row) || deviceOfRow(row) == PA_NONE)
        return;
    // The clipboard holds an address and not a copy of the device. Nothing moves on a cut until it
    // is pasted, and a paste takes the device as it is at that time.
    m_clipboard = deviceOfRow(row);
    m_bClipboardCut = cut;
    showClipboardLook();
}

void CDeviceListView::showClipboardLook()
{
    // All colours are reset first, so a row greyed by an earlier cut gets its normal look back.
    m_list->clearCellTextColors(false);
    // Looked up by address each time, because sorting and rebuilding move rows. After a plain
    // copy, or when the device has no row, nothing is greyed.
    const int row = m_bClipboardCut && m_cache != nullptr ? m_cache->findRow(m_clipboard) : -1;
    if (row >= 0)
        for (int column = 0; column < m_list->getColumnCount(); ++column)
            m_list->setCellTextColor(column, row, ui::GetSysColor(ui::COLOR_GRAYTEXT));
    m_list->viewport()->update();
}

void CDeviceListView::clearClipboardIf(const PA& device)
{
    // Called for a device that has been moved, replaced or removed. If its address stayed in the
    // clipboard, isCommandEnabled would go on offering to paste it.
    if (m_clipboard == device) {
        m_clipboard = PA_NONE;
        m_bClipboardCut = false;
        showClipboardLook();
    }
}

void CDeviceListView::pasteDevice()
{
    int row = -1;
    if (m_list->isEditing() || !selectedRow(row))
        return;
    const PA target = deviceOfRow(row);
    if (target == PA_NONE || m_clipboard == PA_NONE)
        return;
    // Asked before the pause below is made, so the pause does not last while the user decides.
    if (message(withName(res::stringOf<res::IDS_SURE_WANT_REPLACE_DEVICE>(), deviceName(target)),
                ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return;
    CPollPause pause(m_pDoc);
    PA replaced;
    // Copied, because clearClipboardIf resets m_clipboard. The source must still be known after
    // the change.
    const PA source = m_clipboard;
    const bool done = m_bClipboardCut ? m_pDevAccess->replaceDeviceByMove(replaced, target, source)
                                      : m_pDevAccess->replaceDeviceByCopy(replaced, target, source);
    if (!done)
        return;
    // After a move the source has left its old address, so the clipboard is emptied. After a copy
    // it stays, and the same device can be pasted again.
    if (m_bClipboardCut)
        clearClipboardIf(source);
    // The target has been replaced; if it was itself the clipboard device, it must be forgotten
    // too.
    clearClipboardIf(target);
    afterChange(replaced);
}

void CDeviceListView::insertClipboardDevice()
{
    int row = -1;
    if (m_list->isEditing() || !selectedRow(row))
        return;
    const PA position = deviceOfRow(row);
    if (position == PA_NONE || m_clipboard == PA_NONE)
        return;
    // Held in an optional so that it can be ended early, before a message box opens.
    std::optional<CPollPause> pause(std::in_place, m_pDoc);
    PA inserted;
    const PA source = m_clipboard;
    if (m_bClipboardCut) {
        // A failed move ends without a message and leaves the clipboard as it was, so the cut
        // device can still be pasted elsewhere.
        if (!m_pDevAccess->insertDeviceMove(inserted, position, source))
            return;
        clearClipboardIf(source);
    } else if (!m_pDevAccess->insertDeviceCopy(inserted, position, source)) {
        // The pause ends first; otherwise it would last until the user closed the message.
        pause.reset();
        message(std::string(res::stringOf<res::IDS_HAVE_REACHED_MAXIMUM_NUMBER>()), ui::MB_ICONERROR);
        return;
    }
    // Runs with the pause still in force, so the rebuild belongs to the same undisturbed step as
    // the insertion.
    afterChange(inserted);
}

// ---- the application shell's dialogs ----

void CDeviceListView::addNewDevice()
{
    IDeviceListShell* shell = deviceListShell();
    if (shell == nullptr)
        return;
    // The pause spans the whole dialog here, since the device is added within runAddDevice and not
    // by a call in this method. On false nothing is rebuilt.
    CPollPause pause(m_pDoc);
    PA added;
    if (shell->runAddDevice(*m_pDoc, added))
        afterChange(added);
}

void CDeviceListView::insertNewDevice()
{
    int row = -1;
    if (!selectedRow(row) || deviceOfRow(row) == PA_NONE)
        return;
    const PA position = deviceOfRow(row);
    PA bridge;
    CCfgBridgeInfo bridgeInfo;
    CSTLVector<PA> devices;
    // The limit is checked before the dialog opens: with a limit of 4 and 4 devices on the bridge,
    // the user gets the message straight away. If one of the three reads fails, the check is
    // skipped and the dialog opens.
    if (m_pDevAccess->getContBridge(bridge, position) && m_pDevAccess->getBridgeInfo(bridgeInfo, bridge) &&
        m_pDevAccess->getDevices(devices, bridge) && static_cast<uint32_t>(devices.size()) >= bridgeInfo.m_nDeviceLimit) {
        message(std::string(res::stringOf<res::IDS_HAVE_REACHED_MAXIMUM_NUMBER>()), ui::MB_ICONERROR);
        return;
    }
    IDeviceListShell* shell = deviceListShell();
    if (shell == nullptr)
        return;
    CPollPause pause(m_pDoc);
    PA inserted;
    if (shell->runInsertDevice(*m_pDoc, position, inserted))
        afterChange(inserted);
}

void CDeviceListView::replaceWithNewDevice()
{
    int row = -1;
    IDeviceListShell* shell = deviceListShell();
    if (shell == nullptr || !selectedRow(row) || deviceOfRow(row) == PA_NONE)
        return;
    // Taken before the dialog runs, since the row number may mean another device once the
    // configuration has changed.
    const PA target = deviceOfRow(row);
    CPollPause pause(m_pDoc);
    PA replaced;
    if (!shell->runReplaceDevice(*m_pDoc, target, replaced))
        return;
    // The device that the clipboard named is no longer there after the replacement. A clipboard
    // holding some other device is left alone.
    clearClipboardIf(target);
    afterChange(replaced);
}

void CDeviceListView::pasteToSubnet()
{
    IDeviceListShell* shell = deviceListShell();
    if (shell == nullptr || m_clipboard == PA_NONE)
        return;
    PA bridge;
    // The bridge handed to the dialog is that of the clipboard device, not of the selected row.
    m_pDevAccess->getContBridge(bridge, m_clipboard);
    const PA source = m_clipboard;
    CPollPause pause(m_pDoc);
    PA pasted;
    if (!shell->runPasteDevice(*m_pDoc, source, bridge, m_bClipboardCut, pasted))
        return;
    // The dialog is told whether this is a cut. Only then has the source left its place, and only
    // then is the clipboard emptied.
    if (m_bClipboardCut)
        clearClipboardIf(source);
    afterChange(pasted);
}

// ---- physical devices ----

void CDeviceListView::addPhysicalDevice()
{
    int row = -1;
    if (!selectedRow(row))
        return;
    const CListCtrlRow* entry = rowAt(row);
    if (entry == nullptr || entry->m_bInConfig || !entry->m_bPresent)
        return;
    // A copy, because entry points into the cache, where physical-only rows are destroyed each
    // time the physical devices are updated.
    const CPhysDevInfo physical = entry->m_physInfo;
    std::optional<CPollPause> pause(std::in_place, m_pDoc);
    PA added;
    const int result = m_pDevAccess->addPhysDevice(added, PA(static_cast<uint32_t>(physical.m_nBridgeAddr)), physical);
    const std::string failed(res::stringOf<res::IDS_FAILED_ASSOCIATE_PHYSICAL_DEVICE>());
    // Results 1 and 2 both mean that the device was added, so the list is rebuilt for either; 2
    // shows a notice on top. The pause ends between the two, before the message box.
    if (result == 1 || result == 2) {
        afterChange(added);
        pause.reset();
        if (result == 2)
            message(std::string(res::stringOf<res::IDS_APPLICATION_FAILED_RECOGNIZE_PHYSICAL>()), ui::MB_ICONINFORMATION);
        return;
    }
    pause.reset();
    // Result 3 shows the limit message and then the general failure message as well. Other results
    // show just the general one.
    if (result == 3)
        message(std::string(res::stringOf<res::IDS_HAVE_REACHED_MAXIMUM_NUMBER>()), ui::MB_ICONERROR);
    message(failed, ui::MB_ICONERROR);
}

void CDeviceListView::disconnectPhysicalDevice()
{
    int row = -1;
    if (!selectedRow(row) || deviceOfRow(row) == PA_NONE)
        return;
    const PA device = deviceOfRow(row);
    std::optional<CPollPause> pause(std::in_place, m_pDoc);
    // On failure the list is not rebuilt, and the pause ends before the message box opens.
    if (!m_pDevAccess->disconnectDevice(device)) {
        pause.reset();
        message(std::string(res::stringOf<res::IDS_FAILED_DISCONNECT_PHYSICAL_DEVICE>()), ui::MB_ICONERROR);
        return;
    }
    afterChange(device);
}

// ---- delete and rename ----

void CDeviceListView::deleteDevice()
{
    if (isLocked())
        return;
    // While a cell is being edited, the command deletes text in the edit box and leaves the device
    // alone.
    if (m_list->isEditing()) {
        if (ui::CDynEditBox* box = m_list->editBox())
            box->del();
        return;
    }
    int row = -1;
    if (!selectedRow(row))
        return;
    const PA device = deviceOfRow(row);
    if (device == PA_NONE)
        return;
    // With a power group shown, deleting ends the membership only. The device stays in the
    // configuration, so the clipboard needs no change either.
    if (m_powerGroup != PA_NONE) {
        // Membership of the system and subnet groups cannot be taken away here, so the user is
        // told and nothing is asked.
        if (m_pPwrAccess->isSystemPwrGroup(m_powerGroup) || m_pPwrAccess->isSubnetPwrGroup(m_powerGroup)) {
            message(std::string(res::stringOf<res::IDS_CANNOT_DELETE_DEVICE_FROM>()), ui::MB_ICONINFORMATION);
            return;
        }
        if (message(withName(res::stringOf<res::IDS_DO_WANT_REMOVE_DEVICE>(), deviceName(device)),
                    ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
            return;
        CPollPause pause(m_pDoc);
        m_pPwrAccess->removePwrGroupMember(m_powerGroup, device);
        m_pDoc->notifyViews(this, E_CONFIG_CHANGED, PA_ROOT);
        rebuildList();
        return;
    }
    if (message(withName(res::stringOf<res::IDS_DO_WANT_REMOVE_DEVICE>(), deviceName(device)),
                ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return;
    PA bridge;
    CSTLVector<PA> devices;
    bool removeBridge = false;
    // The devices are counted before the removal, so a count of 1 means this device is the last.
    // Answering no here still removes the device and keeps the empty bridge.
    if (m_pDevAccess->getContBridge(bridge, device) && m_pDevAccess->getDevices(devices, bridge) && devices.size() == 1)
        removeBridge = message(std::string(res::stringOf<res::IDS_ABOUT_DELETE_LAST_DEVICE>()),
                               ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
    {
        // The inner block ends the pause before the selection is set below.
        CPollPause pause(m_pDoc);
        // The bridge goes only after its device was removed successfully; a failed removal leaves
        // both, and the clipboard, as they were.
        if (m_pDevAccess->removeDevice(device)) {
            clearClipboardIf(device);
            if (removeBridge)
                m_pDevAccess->removeBridge(bridge);
        }
        m_pDoc->notifyViews(this, E_CONFIG_CHANGED, PA_ROOT);
        rebuildList();
    }
    const int count = m_list->getItemCount();
    // The row that moved up into the gap is selected, or the new last one: deleting row 4 of rows
    // 0 to 4 leaves 4 rows and selects row 3.
    if (count > 0)
        selectRow(std::min(row, count - 1));
}

void CDeviceListView::renameDevice()
{
    int row = -1;
    if (isLocked() || !m_list->hasFocus() || !selectedRow(row) || deviceOfRow(row) == PA_NONE)
        return;
    // This just opens the editor on the name cell. The new name is stored by onCellEdited.
    m_list->beginEdit(row, 0);
}

void CDeviceListView::onCellEdited(int row, int column)
{
    const PA device = deviceOfRow(row);
    // Checked again at the end of the edit, since the view may have been locked or the row may
    // have lost its device since it began.
    if (column != 0 || device == PA_NONE || isLocked())
        return;
    const CSTLString name(m_list->getEditText().c_str());
    CPollPause pause(m_pDoc);
    if (!m_pPropAccess->setProperty(makePA(device, I_CANVAS_LABEL), name))
        return;
    // Goes by the device and not by the row: under a sort by name, the new label can move it to
    // another place.
    afterChange(device);
}

// ---- power groups ----

void CDeviceListView::addPowerGroup()
{
    // Both menu ids lead here, and the rule that enables them is applied once more before anything
    // is changed.
    if (!isCommandEnabled(res::ID_EDIT_ADD_GROUP))
        return;
    CSTLVector<PA> groups;
    m_pPwrAccess->getPwrGroups(groups);
    PA added;
    // The existing groups are passed along so that the new name can be chosen with them in view.
    // Failure is reported as the maximum number of groups being reached.
    if (!m_pPwrAccess->addPwrGroup(nextGroupName(*m_pPropAccess, groups), added)) {
        message(std::string(res::stringOf<res::IDS_MAXIMUM_AMOUNT_GROUPS_REACHED>()), ui::MB_ICONERROR);
        return;
    }
    // The selection goes to the system group, not to the new one; without a system group it stays
    // where it is.
    PA system;
    if (m_pPwrAccess->getSystemPwrGroup(system))
        m_pDoc->setSelection(system, true);
    rebuildPowerGroupColumns();
    m_pDoc->notifyViews(this, E_CONFIG_CHANGED, PA_ROOT);
}

void CDeviceListView::clearPowerGroup()
{
    const PA group = powerGroupOfColumn(m_rightClickedColumn);
    if (group == PA_NONE || !isCommandEnabled(res::ID_GROUP_CLEAR))
        return;
    if (message(withName(res::stringOf<res::IDS_DO_WANT_CLEAR_GROUP>(), nodeLabel(*m_pPropAccess, group)),
                ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return;
    for (int row = 0; row < m_list->getItemCount(); ++row) {
        const PA device = deviceOfRow(row);
        // Membership is asked of the cache, which spares a call to the document for each row.
        if (device == PA_NONE || !m_cache->isPowerGroupMember(device, group))
            continue;
        if (!m_pPwrAccess->removePwrGroupMember(group, device))
            break;
        // Updated after each successful removal, so that document and cache still agree if a later
        // one fails and ends the loop.
        m_cache->setPowerGroupMember(device, group, false);
    }
    // The rows themselves have not changed, so a repaint is enough and the list is not rebuilt.
    m_list->viewport()->update();
    m_pDoc->notifyViews(this, E_CONFIG_CHANGED, PA_ROOT);
}

void CDeviceListView::deletePowerGroup()
{
    // The column is turned into a group address at the start; the question and the removal both
    // use that address.
    const PA group = powerGroupOfColumn(m_rightClickedColumn);
    if (group == PA_NONE || isLocked())
        return;
    if (message(withName(res::stringOf<res::IDS_DO_WANT_DELETE_GROUP>(), nodeLabel(*m_pPropAccess, group)),
                ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return;
    if (!m_pPwrAccess->removePwrGroup(group))
        return;
    // The group's column has to go as well. Column numbers may shift with it, so a number noted
    // earlier must be turned into a group again before use.
    rebuildPowerGroupColumns();
    m_pDoc->notifyViews(this, E_CONFIG_CHANGED, PA_ROOT);
}

void CDeviceListView::renamePowerGroup()
{
    if (powerGroupOfColumn(m_rightClickedColumn) == PA_NONE || isLocked())
        return;
    // Opens the editor on the column heading; onHeaderEdited stores the text when the edit ends.
    m_list->beginEdit(ui::CHarvikListCtrl::kHeadingRow, m_rightClickedColumn);
}

void CDeviceListView::onHeaderEdited(int column)
{
    const PA group = powerGroupOfColumn(column);
    if (group == PA_NONE || isLocked())
        return;
    m_pPropAccess->setProperty(makePA(group, I_CANVAS_LABEL), CSTLString(m_list->getEditText().c_str()));
    // The columns are rebuilt whether or not the property was accepted, so the headings are made
    // anew in both cases.
    rebuildPowerGroupColumns();
    m_pDoc->notifyViews(this, E_CONFIG_CHANGED, PA_ROOT);
}

void CDeviceListView::togglePowerGroupMembership(int row, int column)
{
    const PA group = powerGroupOfColumn(column);
    const PA device = deviceOfRow(row);
    if (group == PA_NONE || device == PA_NONE || isLocked())
        return;
    const bool member = m_cache->isPowerGroupMember(device, group);
    // The document is changed first and the cache follows only on success, so a refused change
    // leaves the cached membership as it was.
    const bool done = member ? m_pPwrAccess->removePwrGroupMember(group, device)
                             : m_pPwrAccess->addPwrGroupMember(group, device);
    if (!done)
        return;
    m_cache->setPowerGroupMember(device, group, !member);
    // One row is affected, so only that one is redrawn.
    m_list->redrawItems(row, row);
    m_pDoc->notifyViews(this, E_CONFIG_CHANGED, PA_ROOT);
}

// ---- columns shown ----

bool CDeviceListView::isColumnCommandChecked(unsigned id) const
{
    switch (id) {
    case res::ID_COLUMN_DEVICE_NAME: return m_settings.showName;
    case res::ID_COLUMN_ON: return m_settings.showOn;
    case res::ID_COLUMN_MODEL: return m_settings.showModel;
    case res::ID_COLUMN_SERIAL: return m_settings.showSerial;
    case res::ID_COLUMN_POSITION: return m_settings.showDevice;
    default: return false;
    }
}

void CDeviceListView::toggleColumnSetting(unsigned id)
{
    switch (id) {
    case res::ID_COLUMN_DEVICE_NAME: m_settings.showName = !m_settings.showName; break;
    case res::ID_COLUMN_ON: m_settings.showOn = !m_settings.showOn; break;
    case res::ID_COLUMN_MODEL: m_settings.showModel = !m_settings.showModel; break;
    case res::ID_COLUMN_SERIAL: m_settings.showSerial = !m_settings.showSerial; break;
    case res::ID_COLUMN_POSITION: m_settings.showDevice = !m_settings.showDevice; break;
    // An id that is not a column toggle leaves without applying the visibility again.
    default: return;
    }
    applyColumnVisibility();
}

// ---- after a change ----

void CDeviceListView::afterChange(const PA& device)
{
    m_pDoc->notifyViews(this, E_CONFIG_CHANGED, PA_ROOT);
    rebuildList();
    // Found again by address, because the rebuild may have changed the row numbers. A device
    // without a row in the current list gives a negative number, and the list selection is left
    // alone.
    const int row = m_cache->findRow(device);
    if (row >= 0)
        selectRow(row);
    // Independent of the row above: the document's selection is set even when the list does not
    // show the device, provided its address is valid.
    if (m_pPropAccess->isAddrValid(device))
        m_pDoc->setSelection(device, true);
}
