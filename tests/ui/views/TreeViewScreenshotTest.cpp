// A picture of the configuration tree with a show's configuration in the LightBlue skin. With
// VOLMARA_SCREENSHOTS set to a folder it is saved there as config-tree.png (the documentation's
// copy is made that way); without, the test only checks that the tree draws on the skin's
// background.
#include "tests/ui/support/BuildFolders.h"
#include "tests/ui/views/support/TreeShow.h"

#include <gtest/gtest.h>

#include <string>

#include <QImage>
#include <QPixmap>

#include "tests/ui/views/support/Screenshots.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/views/CTreeCtrlEx.h"

namespace treetest {
namespace {

class TreeViewScreenshot : public TreeShow {};

TEST_F(TreeViewScreenshot, DrawsARealisticConfiguration)
{
    ui::getBitmapPool()->setSkinsFolder(uitest::kSkinsFolder);
    ASSERT_TRUE(ui::getBitmapPool()->loadSkin("LightBlue"));
    makeShow();
    const PA stageLeft = addBridge(3, {"Stage left", "Stage right", "Monitors"});
    doc.getFacade().setProperty(makePA(stageLeft, I_CANVAS_LABEL), CSTLString("Main hall"));
    for (const char* device : {"Stage left", "Stage right", "Monitors"})
        for (int number = 1; number <= 8; ++number) {
            const std::string name = std::string(device) + " " + static_cast<char>('A' + number - 1);
            doc.getFacade().setProperty(makePA(channel(device, number), I_CANVAS_LABEL), CSTLString(name.c_str()));
        }
    doc.getFacade().setProperty(makePA(channel("Monitors", 1), I_BRIDGE), true);
    doc.getFacade().setProperty(makePA(channel("Monitors", 2), I_BRIDGE), true);
    doc.getFacade().setGroupMember(front, channel("Stage left", 1), true);
    doc.getFacade().setGroupMember(front, channel("Stage right", 1), true);
    doc.getFacade().addPwrGroupMember(stage, deviceNamed("Monitors"));
    openTree();
    view->resize(260, 560);
    view->treeCtrl().collapseAll();
    for (const int kind : {Kind::E_CHANNEL_GROUPS, Kind::E_POWER_GROUPS, Kind::E_NETWORK})
        folder(kind)->setExpanded(true);
    view->treeCtrl().topLevelItem(0)->setExpanded(true);
    item(Kind::E_CHANNEL_GROUP, front)->setExpanded(true);
    item(Kind::E_POWER_GROUP, stage)->setExpanded(true);
    item(Kind::E_SUBNET, stageLeft)->setExpanded(true);
    item(Kind::E_DEVICE, deviceNamed("Monitors"))->setExpanded(true);
    view->treeCtrl().setCurrentItem(item(Kind::E_DEVICE, deviceNamed("Stage left")));

    const QImage picture = view->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    const QColor background = ui::toQColor(ui::getBitmapPool()->getColor(1017));
    EXPECT_EQ(picture.pixelColor(3, picture.height() - 3), background);
    viewtest::saveScreenshot(picture, "config-tree.png");
}

} // namespace
} // namespace treetest
