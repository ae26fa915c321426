#pragma once
// The configuration tree over the list views' test configuration: a shown tree view, items
// found by what they stand for, and the mouse and keys a user drives it with.
#include <string>
#include <vector>

// The model's headers come before Qt's, whose "slots" keyword would rewrite a member there.
#include "tests/document/support/TreeNetwork.h"
#include "tests/ui/views/support/ListsShow.h"

#include <QPoint>
#include <QTreeWidgetItem>

#include "ui/views/CObjectTree.h"
#include "ui/views/CTreeView.h"
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include "res/Strings.h"
#include "tests/ui/support/RecordingWnd.h"
#include "ui/views/CTreeCtrlEx.h"


namespace treetest {

using PA = tagPROP_ADDR_BF;
using Kind = CObjectTree::EKind;

// The helpers are public: the tests' tables of cases reach them through lambdas.
class TreeShow : public liststest::ListsShow {
public:
    using ListsShow::deviceNamed;
    using ListsShow::label;

    // Two subnets: subnet 1 with "Amp 1" and "Amp 2", subnet 2 with "Amp 3" (8 channels each,
    // labelled "<device> <letter>"), and the user groups "Front" (channel group with Amp 1's
    // channel A) and "Stage" (power group with Amp 1).
    void makeShow();
    // Closes the tree and starts again from an empty configuration, with no message shown
    // and no answer left (for tables of cases in one test).
    void resetShow();
    // Creates the view, shown and initialised, as it comes up: only the root open.
    CTreeView& showTree();
    // Creates the view as showTree does, then opens every branch.
    CTreeView& openTree();
    void closeTree();

    PA channel(const std::string& device, int number) { return withChannel(deviceNamed(device), number); }
    PA userGroup(const char* name, bool power);

    // The node of a kind and address, or the first node of the kind whose text is the label.
    const CObjectTree* node(int kind, const PA& address) const;
    QTreeWidgetItem* item(int kind, const PA& address) const;
    QTreeWidgetItem* folder(int kind) const;
    // The item of a member in a group (or power group) of the given address.
    QTreeWidgetItem* memberItem(const PA& group, const PA& member) const;
    // The texts of an item's children.
    std::vector<std::string> childTexts(const QTreeWidgetItem* item) const;
    // Whether the item shows the sign that opens its branch (also before its children have
    // items).
    static bool showsExpandSign(const QTreeWidgetItem* item);

    // Mouse input on the tree's item area, with the item scrolled into view first.
    QPoint centreOf(QTreeWidgetItem* item) const;
    // The middle of the item's expand sign, left of its picture.
    QPoint expandSignOf(QTreeWidgetItem* item) const;
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void moveTo(QPoint at);
    void release(QPoint at);
    void doubleClick(QTreeWidgetItem* item);
    // A whole drag from one item to another; toggles counts the releases of Ctrl during it.
    void drag(QTreeWidgetItem* from, QTreeWidgetItem* to, int toggles = 0);

    // The texts of the message boxes shown, as the string table has them (with %s replaced).
    std::vector<std::string> messageTexts() const;
    static std::string text(unsigned id, const std::string& label = {});

    PA bridge1, bridge2, front, stage;
    CTreeView* view = nullptr;
};

namespace detail {

inline const CObjectTree* findIn(const CObjectTree& from, int kind, const PA& address)
{
    if (from.m_nKind == kind && from.m_address == address)
        return &from;
    for (const auto& child : from.m_children)
        if (const CObjectTree* found = findIn(*child, kind, address))
            return found;
    return nullptr;
}

} // namespace detail

inline void TreeShow::makeShow()
{
    bridge1 = addBridge(1, {"Amp 1", "Amp 2"});
    bridge2 = addBridge(2, {"Amp 3"});
    CVorUzuFacade& facade = doc.getFacade();
    for (const char* device : {"Amp 1", "Amp 2", "Amp 3"})
        for (int number = 1; number <= 8; ++number) {
            const std::string name = std::string(device) + " " + static_cast<char>('A' + number - 1);
            facade.setProperty(makePA(channel(device, number), I_CANVAS_LABEL), CSTLString(name.c_str()));
        }
    front = userGroup("Front", false);
    facade.setGroupMember(front, channel("Amp 1", 1), true);
    stage = userGroup("Stage", true);
    facade.addPwrGroupMember(stage, deviceNamed("Amp 1"));
}

inline void TreeShow::closeTree()
{
    delete view;
    view = nullptr;
    uitest::pumpPosted();
}

inline void TreeShow::resetShow()
{
    closeTree();
    doc.getFacade().newConfig();
    devices.clear();
    ui.messageBoxes.clear();
    ui.messageBoxAnswers.clear();
    ui.popupsShown.clear();
    ui.popupAnswers.clear();
    makeShow();
}

inline PA TreeShow::userGroup(const char* name, bool power)
{
    PA group = PA_NONE;
    CVorUzuFacade& facade = doc.getFacade();
    EXPECT_TRUE(power ? facade.addPwrGroup(CSTLString(name), group) : facade.addGroup(CSTLString(name), group));
    return group;
}

inline CTreeView& TreeShow::showTree()
{
    view = new CTreeView(&doc, &host);
    view->setGeometry(0, 0, 420, 480);
    host.show();
    host.activateWindow();
    uitest::pumpUntil([this] { return host.isActiveWindow(); });
    view->onInitialUpdate();
    view->treeCtrl().setFocus();
    return *view;
}

inline CTreeView& TreeShow::openTree()
{
    showTree();
    view->treeCtrl().expandAll();
    return *view;
}

inline const CObjectTree* TreeShow::node(int kind, const PA& address) const
{
    return detail::findIn(view->objectTree(), kind, address);
}

inline QTreeWidgetItem* TreeShow::item(int kind, const PA& address) const
{
    const CObjectTree* found = node(kind, address);
    return found != nullptr ? found->m_pItem : nullptr;
}

inline QTreeWidgetItem* TreeShow::folder(int kind) const { return item(kind, PA_ROOT); }

inline QTreeWidgetItem* TreeShow::memberItem(const PA& group, const PA& member) const
{
    const bool power = isPwrGroupAddr(group);
    const CObjectTree* groupNode = node(power ? Kind::E_POWER_GROUP : Kind::E_CHANNEL_GROUP, group);
    if (groupNode == nullptr)
        return nullptr;
    const CObjectTree* found = detail::findIn(*groupNode, power ? Kind::E_GROUP_DEVICE : Kind::E_GROUP_CHANNEL, member);
    return found != nullptr ? found->m_pItem : nullptr;
}

inline std::vector<std::string> TreeShow::childTexts(const QTreeWidgetItem* parent) const
{
    std::vector<std::string> texts;
    for (int i = 0; parent != nullptr && i < parent->childCount(); ++i)
        texts.push_back(parent->child(i)->text(0).toStdString());
    return texts;
}

inline bool TreeShow::showsExpandSign(const QTreeWidgetItem* item)
{
    return item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

inline QPoint TreeShow::centreOf(QTreeWidgetItem* target) const
{
    view->treeCtrl().scrollToItem(target);
    return view->treeCtrl().visualItemRect(target).center();
}

inline QPoint TreeShow::expandSignOf(QTreeWidgetItem* target) const
{
    const QPoint centre = centreOf(target);
    return {view->treeCtrl().visualItemRect(target).left() - view->treeCtrl().indentation() / 2, centre.y()};
}

inline void TreeShow::press(QPoint at, Qt::MouseButton button)
{
    QWidget* area = view->treeCtrl().viewport();
    QMouseEvent event(QEvent::MouseButtonPress, at, area->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(area, &event);
}

inline void TreeShow::moveTo(QPoint at)
{
    QWidget* area = view->treeCtrl().viewport();
    QMouseEvent event(QEvent::MouseMove, at, area->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &event);
}

inline void TreeShow::release(QPoint at)
{
    QWidget* area = view->treeCtrl().viewport();
    QMouseEvent event(QEvent::MouseButtonRelease, at, area->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(area, &event);
}

inline void TreeShow::doubleClick(QTreeWidgetItem* target)
{
    const QPoint at = centreOf(target);
    QWidget* area = view->treeCtrl().viewport();
    press(at);
    release(at);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, area->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(area, &event);
    release(at);
}

inline void TreeShow::drag(QTreeWidgetItem* from, QTreeWidgetItem* to, int toggles)
{
    const QPoint start = centreOf(from);
    press(start);
    moveTo(start + QPoint(QApplication::startDragDistance() + 2, 0));
    for (int i = 0; i < toggles; ++i) {
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QApplication::sendEvent(&view->treeCtrl(), &up);
    }
    const QPoint end = centreOf(to);
    moveTo(end);
    release(end);
    uitest::pumpPosted();
}

inline std::vector<std::string> TreeShow::messageTexts() const
{
    std::vector<std::string> texts;
    for (const auto& shown : ui.messageBoxes)
        texts.push_back(shown.text);
    return texts;
}

inline std::string TreeShow::text(unsigned id, const std::string& label)
{
    std::string shown = res::loadString(id);
    if (const size_t at = shown.find("%s"); at != std::string::npos)
        shown.replace(at, 2, label);
    return shown;
}

} // namespace treetest
