/*
 * Drives a tree view with Qt mouse and key events sent straight to its widgets, and finds items
 * through the view's CObjectTree nodes. openTree creates the view that the lookup and input
 * helpers need, and closeTree deletes it. Mouse points are in the coordinates of the tree
 * control's viewport, so one taken from centreOf holds only until the tree scrolls again.
 */
#include "tests/ui/views/support/TreeShow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "res/Strings.h"
#include "tests/ui/support/RecordingWnd.h"
#include "ui/views/CTreeCtrlEx.h"

namespace treetest {

namespace {

// Depth first, with the starting node tested before its children; the first match in tree order
// wins, and null means no match.
const CObjectTree* findIn(const CObjectTree& from, int kind, const PA& address)
{
    if (from.m_nKind == kind && from.m_address == address)
        return &from;
    for (const auto& child : from.m_children)
        if (const CObjectTree* found = findIn(*child, kind, address))
            return found;
    return nullptr;
}

} // namespace

void TreeShow::makeShow()
{
    // The devices come first because the labels and group members below look them up by name.
    bridge1 = addBridge(1, {"Amp 1", "Amp 2"});
    bridge2 = addBridge(2, {"Amp 3"});
    CVorUzuFacade& facade = doc.getFacade();
    for (const char* device : {"Amp 1", "Amp 2", "Amp 3"})
        for (int number = 1; number <= 8; ++number) {
            // Numbers 1 to 8 become letters A to H, so number 3 of "Amp 2" is labelled "Amp 2 C".
            const std::string name = std::string(device) + " " + static_cast<char>('A' + number - 1);
            facade.setProperty(makePA(channel(device, number), I_CANVAS_LABEL), CSTLString(name.c_str()));
        }
    front = userGroup("Front", false);
    facade.setGroupMember(front, channel("Amp 1", 1), true);
    stage = userGroup("Stage", true);
    facade.addPwrGroupMember(stage, deviceNamed("Amp 1"));
}

void TreeShow::closeTree()
{
    // Deleting null does nothing, so closing works with no tree open. Clearing the pointer keeps a
    // second close from deleting the view twice.
    delete view;
    view = nullptr;
    uitest::pumpPosted();
}

void TreeShow::resetShow()
{
    // The view was built on this document, so it goes before the configuration is replaced.
    closeTree();
    doc.getFacade().newConfig();
    devices.clear();
    ui.messageBoxes.clear();
    ui.messageBoxAnswers.clear();
    ui.popupsShown.clear();
    ui.popupAnswers.clear();
    makeShow();
}

PA TreeShow::userGroup(const char* name, bool power)
{
    PA group = PA_NONE;
    CVorUzuFacade& facade = doc.getFacade();
    EXPECT_TRUE(power ? facade.addPwrGroup(CSTLString(name), group) : facade.addGroup(CSTLString(name), group));
    return group;
}

CTreeView& TreeShow::openTree()
{
    view = new CTreeView(&doc, &host);
    view->setGeometry(0, 0, 420, 480);
    host.show();
    host.activateWindow();
    // Keyboard focus takes effect only in an active window, and activation may arrive later than
    // the request, so wait for it before setFocus.
    uitest::pumpUntil([this] { return host.isActiveWindow(); });
    view->onInitialUpdate();
    view->treeCtrl().expandAll();
    view->treeCtrl().setFocus();
    return *view;
}

const CObjectTree* TreeShow::node(int kind, const PA& address) const
{
    return findIn(view->objectTree(), kind, address);
}

QTreeWidgetItem* TreeShow::item(int kind, const PA& address) const
{
    const CObjectTree* found = node(kind, address);
    return found != nullptr ? found->m_pItem : nullptr;
}

QTreeWidgetItem* TreeShow::folder(int kind) const { return item(kind, PA_ROOT); }

QTreeWidgetItem* TreeShow::memberItem(const PA& group, const PA& member) const
{
    const bool power = isPwrGroupAddr(group);
    const CObjectTree* groupNode = node(power ? Kind::E_POWER_GROUP : Kind::E_CHANNEL_GROUP, group);
    if (groupNode == nullptr)
        return nullptr;
    // The search starts at the group's node, so the same member in another group is not returned.
    const CObjectTree* found = findIn(*groupNode, power ? Kind::E_GROUP_DEVICE : Kind::E_GROUP_CHANNEL, member);
    return found != nullptr ? found->m_pItem : nullptr;
}

std::vector<std::string> TreeShow::childTexts(const QTreeWidgetItem* parent) const
{
    std::vector<std::string> texts;
    // A null parent gives an empty list.
    for (int i = 0; parent != nullptr && i < parent->childCount(); ++i)
        texts.push_back(parent->child(i)->text(0).toStdString());
    return texts;
}

QPoint TreeShow::centreOf(QTreeWidgetItem* target) const
{
    // Scroll before measuring, because visualItemRect depends on the current scroll position.
    view->treeCtrl().scrollToItem(target);
    return view->treeCtrl().visualItemRect(target).center();
}

void TreeShow::press(QPoint at, Qt::MouseButton button)
{
    QWidget* area = view->treeCtrl().viewport();
    QMouseEvent event(QEvent::MouseButtonPress, at, area->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(area, &event);
}

void TreeShow::moveTo(QPoint at)
{
    QWidget* area = view->treeCtrl().viewport();
    // A move is caused by no button, but the left one must be reported as held for Qt to treat the
    // move as part of a drag.
    QMouseEvent event(QEvent::MouseMove, at, area->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &event);
}

void TreeShow::release(QPoint at)
{
    QWidget* area = view->treeCtrl().viewport();
    // The button being released is no longer among those held, hence NoButton for the second
    // argument.
    QMouseEvent event(QEvent::MouseButtonRelease, at, area->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(area, &event);
}

void TreeShow::doubleClick(QTreeWidgetItem* target)
{
    const QPoint at = centreOf(target);
    QWidget* area = view->treeCtrl().viewport();
    // Sent events bypass Qt's own double-click detection, so the full sequence is spelled out:
    // press, release, double click, release.
    press(at);
    release(at);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, area->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(area, &event);
    release(at);
}

void TreeShow::drag(QTreeWidgetItem* from, QTreeWidgetItem* to, int toggles)
{
    const QPoint start = centreOf(from);
    press(start);
    // The move must exceed the start distance to count as a drag; with a distance of 10 it goes 12
    // pixels right.
    moveTo(start + QPoint(QApplication::startDragDistance() + 2, 0));
    for (int i = 0; i < toggles; ++i) {
        // The key events go to the tree control itself, while the mouse events go to its viewport.
        // They fall between the two moves, with the drag already under way.
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QApplication::sendEvent(&view->treeCtrl(), &up);
    }
    // The target is measured only now, since scrolling to it may shift the source item, whose
    // point has already been used.
    const QPoint end = centreOf(to);
    moveTo(end);
    release(end);
    uitest::pumpPosted();
}

std::vector<std::string> TreeShow::messageTexts() const
{
    std::vector<std::string> texts;
    for (const auto& shown : ui.messageBoxes)
        texts.push_back(shown.text);
    return texts;
}

std::string TreeShow::text(unsigned id, const std::string& label)
{
    std::string shown = res::loadString(id);
    // Only the first placeholder is replaced: "Delete %s?" with "Amp 1" gives "Delete Amp 1?". An
    // empty label removes it, and a string without one is returned unchanged.
    if (const size_t at = shown.find("%s"); at != std::string::npos)
        shown.replace(at, 2, label);
    return shown;
}

} // namespace treetest
