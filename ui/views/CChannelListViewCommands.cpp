// The channel list's menus and commands: showing and hiding its columns, membership of the
// user channel groups, and adding, clearing, deleting and renaming groups and channels.
#include <QAction>
#include <QMenu>

#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"
#include "ui/platform/UiServices.h"
#include "ui/toolkit/CDynEditBox.h"
#include "ui/toolkit/CPopupMenu.h"
#include "ui/views/CChannelListView.h"
#include "ui/views/ListNames.h"

namespace {

using PA = tagPROP_ADDR_BF;

// Indexed by column number, so the order must stay that of the list's columns.
constexpr std::array<unsigned, CChannelListView::CONFIG_COLUMNS> kColumnToggles{
    res::ID_CHANNEL_COLUMN_CHANNEL_NAME, res::ID_CHANNEL_COLUMN_CHANNEL, res::ID_CHANNEL_COLUMN_MODEL,
    res::ID_CHANNEL_COLUMN_SERIAL, res::ID_CHANNEL_COLUMN_POSITION};

constexpr unsigned kError = ui::MB_OK | ui::MB_ICONSTOP;

} // namespace

void CChannelListView::declareCommands()
{
    for (int column = 0; column < CONFIG_COLUMNS; ++column) {
        const unsigned id = kColumnToggles[static_cast<size_t>(column)];
        // The column is captured by value, since the handler runs long after the loop variable is
        // gone.
        onCommand(id, [this, column] { toggleColumn(column); });
        onUpdateCommand(id, [this, column](ui::CmdUI& state) {
            state.enable();
            state.setCheck(m_shown[static_cast<size_t>(column)] ? 1 : 0);
        });
    }
    // Holds only this, so each handler can keep its own copy after this method returns.
    const auto unlocked = [this](ui::CmdUI& state) { state.enable(!isLocked()); };
    for (const unsigned id : {res::ID_POPUP_ADD_GROUP, res::ID_EDIT_ADD_GROUP}) {
        onCommand(id, [this] { addGroup(); });
        onUpdateCommand(id, unlocked);
    }
    onCommand(res::ID_GROUP_CLEAR, [this] { clearGroup(); });
    onCommand(res::ID_GROUP_DELETE, [this] { deleteGroup(); });
    onCommand(res::ID_GROUP_RENAME, [this] { renameGroup(); });
    for (const unsigned id : {res::ID_GROUP_CLEAR, res::ID_GROUP_DELETE, res::ID_GROUP_RENAME})
        onUpdateCommand(id, [this, unlocked](ui::CmdUI& state) {
            // m_menuColumn is -1 until a heading is right-clicked, and below 5 after a click on a
            // configuration column; in both cases there is no group to act on.
            if (groupOfColumn(m_menuColumn) == PA_NONE)
                state.enable(false);
            else
                unlocked(state);
        });
    onCommand(res::ID_EDIT_RENAME, [this] { renameChannel(); });
    onUpdateCommand(res::ID_EDIT_RENAME, unlocked);
    // Delete reaches the list only as the text of an open edit box.
    onCommand(res::ID_EDIT_DELETE, [this] { deleteInEditBox(); });
    onUpdateCommand(res::ID_EDIT_DELETE, [this](ui::CmdUI& state) { state.enable(m_pList->isEditing()); });
}

void CChannelListView::initPopup(ui::CPopupMenu& menu)
{
    if (menu.menu() == nullptr)
        return;
    for (QAction* action : menu.menu()->actions()) {
        const unsigned id = ui::commandIdOf(action);
        if (id == 0)
            continue;
        ui::CmdUI state(id);
        // Update handlers such as those registered in declareCommands fill in the state; the tick
        // is touched only when one of them set it, so plain commands get none.
        runUpdate(state);
        menu.enableMenuItem(id, state.isEnabled());
        if (state.checkSet())
            menu.checkMenuItem(id, state.check() != 0);
    }
}

void CChannelListView::onHeaderRightClick(ui::LPARAM record)
{
    const auto* click = reinterpret_cast<const ui::ListHeaderClick*>(record);
    if (click == nullptr || click->subItem < 0)
        return;
    // Stored before the menu is shown, because its update and command handlers find their group
    // through this column.
    m_menuColumn = click->subItem;
    ui::CPopupMenu& menu = m_menuColumn >= CONFIG_COLUMNS ? *m_groupColumnMenu : *m_columnMenu;
    menu.show(*this, mapFromGlobal(click->mousePosition));
}

void CChannelListView::toggleColumn(int column)
{
    auto& shown = m_shown[static_cast<size_t>(column)];
    // Only configuration columns count, so one stays visible however many group columns there are;
    // showing a hidden column is always allowed.
    if (shown && std::count(m_shown.begin(), m_shown.end(), true) == 1)
        return;  // the last visible configuration column stays
    shown = !shown;
    m_pList->showColumn(column, shown);
}

void CChannelListView::onCellClicked(int row, int column)
{
    // Columns 0 to 4 have no group, so a click there changes no membership.
    const PA group = groupOfColumn(column);
    const PA channel = channelOfRow(row);
    if (group == PA_NONE || channel == PA_NONE || isLocked())
        return;
    m_cache->lock();
    const bool member = m_cache->isMember(group, channel);
    m_cache->unlock();
    // The model decides first, and the cache follows only when the change was accepted; otherwise
    // the mark would show a membership the model does not have. The cache's lock is not held
    // during the call.
    if (!m_pGroups->setGroupMember(group, channel, !member))
        return;
    m_cache->lock();
    m_cache->setMember(group, channel, !member);
    m_cache->unlock();
    refreshRow(channel);
    m_pDoc->notifyViews(this, IView::E_CONFIG_CHANGED, PA_ROOT);
}

void CChannelListView::configurationChanged()
{
    // Rows keep their contents: only the groups, their members and their columns are read anew,
    // which is enough for a group added, cleared, deleted or renamed.
    m_cache->lock();
    m_cache->setGroups(userGroups());
    m_cache->unlock();
    rebuildGroupColumns();
    m_pList->viewport()->update();
    m_pDoc->notifyViews(this, IView::E_CONFIG_CHANGED, PA_ROOT);
}

void CChannelListView::addGroup()
{
    if (isLocked())
        return;
    CSTLVector<PA> all;
    m_pGroups->getGroups(all);
    PA created = PA_NONE;
    // The name is derived from all groups, including those that userGroups leaves out.
    if (!m_pGroups->addGroup(nextGroupName(*m_pProperties, all), created))
        message(res::IDS_MAXIMUM_AMOUNT_GROUPS_REACHED, kError);
    configurationChanged();
}

void CChannelListView::clearGroup()
{
    const PA group = groupOfColumn(m_menuColumn);
    if (group == PA_NONE || isLocked())
        return;
    CSTLString label;
    m_pProperties->getProperty(makePA(group, I_CANVAS_LABEL), label);
    // The second button, No, is the default, so Enter alone does not clear the group.
    if (message(res::IDS_DO_WANT_CLEAR_GROUP, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2, label.c_str()) !=
        ui::IDYES)
        return;
    // Only the members are taken out: a channel outside the group is no refusal.
    for (int row = 0; row < m_pList->getItemCount(); ++row) {
        const PA channel = channelOfRow(row);
        m_cache->lock();
        const bool member = m_cache->isMember(group, channel);
        m_cache->unlock();
        // The cache keeps the old members through the loop, as only the model is changed here. A
        // refusal ends it; channels already taken out stay out, and configurationChanged then
        // shows what the model holds.
        if (member && !m_pGroups->setGroupMember(group, channel, false))
            break;
    }
    configurationChanged();
}

void CChannelListView::deleteGroup()
{
    const PA group = groupOfColumn(m_menuColumn);
    if (group == PA_NONE || isLocked())
        return;
    CSTLString label;
    m_pProperties->getProperty(makePA(group, I_CANVAS_LABEL), label);
    if (message(res::IDS_DO_WANT_DELETE_GROUP, ui::MB_YESNO | ui::MB_ICONQUESTION, label.c_str()) != ui::IDYES)
        return;
    if (!m_pGroups->removeGroup(group)) {
        // Nothing was removed, so the columns are left alone and the other views are not notified.
        message(res::IDS_THIS_GROUP_READ_ONLY, kError);
        return;
    }
    configurationChanged();
}

void CChannelListView::renameGroup()
{
    // This only opens the edit box on the heading; the new name arrives later through
    // WM_APP_HEADER_EDITED in onHeaderEdited.
    if (groupOfColumn(m_menuColumn) != PA_NONE && !isLocked())
        m_pList->beginEdit(ui::CHarvikListCtrl::kHeadingRow, m_menuColumn);
}

void CChannelListView::onHeaderEdited(int column)
{
    const PA group = groupOfColumn(column);
    if (group == PA_NONE)
        return;
    m_pProperties->setProperty(makePA(group, I_CANVAS_LABEL), CSTLString(m_pList->getEditText().c_str()));
    configurationChanged();
}

void CChannelListView::renameChannel()
{
    int row = -1;
    m_pList->getSelectionMark(row);
    if (!isLocked() && row >= 0)
        m_pList->beginEdit(row, 0);
}

void CChannelListView::onCellEdited(int row, int column)
{
    const PA channel = channelOfRow(row);
    if (column != 0 || channel == PA_NONE)
        return;
    m_pProperties->setProperty(makePA(channel, I_CANVAS_LABEL), CSTLString(m_pList->getEditText().c_str()));
    // Read back from the model, so the row shows the name as stored. It is not sorted again and
    // keeps its place until the next refill.
    refreshRow(channel);
}

void CChannelListView::deleteInEditBox()
{
    if (ui::CDynEditBox* box = m_pList->editBox())
        box->del();
}
