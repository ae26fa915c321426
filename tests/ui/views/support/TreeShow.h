#pragma once
// The configuration tree over the list views' test configuration: a shown tree view, items
// found by what they stand for, and the mouse and keys a user drives it with.
#include <string>
#include <vector>

// The model's headers come before Qt's, whose "slots" keyword would rewrite a member there.
#include "tests/document/support/TreeNetwork.h"
#include "tests/ui/views/support/ListsShow.h"

#include <QPoint>

#include "ui/views/CObjectTree.h"
#include "ui/views/CTreeView.h"

class QTreeWidgetItem;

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
    // Creates the view, shown and initialised, every item expanded.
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

    // Mouse input on the tree's item area, with the item scrolled into view first.
    QPoint centreOf(QTreeWidgetItem* item) const;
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

} // namespace treetest
