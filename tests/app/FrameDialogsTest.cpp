// The main frame opens the settings sheet and the add-device dialog over its own document; the
// About box over it.
#include <algorithm>
#include <string>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

#include "app/BuildYear.h"
#include "app/CAboutDlg.h"
#include "app/CAddDevice.h"
#include "app/CPropertyPage.h"
#include "app/CSettings.h"
#include "app/FlowDialogs.h"
#include "res/ProgramImages.h"
#include "res/ResourceIds.h"
#include "tests/app/support/AppFixture.h"

namespace apptest {
namespace {

using FrameDialogsTest = FrameFixture;

TEST_F(FrameDialogsTest, SettingsCommandRunsTheSheetOverTheFramesDocument)
{
    const bool sortedBefore = document->getSortGroups();
    answerDialog<CSettingsSheet>(QDialog::Accepted, [](CSettingsSheet& sheet) {
        qobject_cast<QAbstractButton*>(sheet.page(0)->getDlgItem(res::IDC_SORT_GROUPS))->click();
        sheet.accept();
    });
    EXPECT_TRUE(frame->router().routeCommand(res::ID_FILE_SETTINGS));
    EXPECT_TRUE(ui.modalRuns.empty());
    EXPECT_NE(document->getSortGroups(), sortedBefore);
}

TEST_F(FrameDialogsTest, AddDeviceDialogWorksOnTheFramesDocument)
{
    addBridge(2, 0);
    network.deviceLimit = 0;
    std::vector<std::string> subnets;
    answerDialog<CAddDevice>(QDialog::Rejected, [&](CAddDevice& dialog) {
        auto* list = dialog.controls().itemAs<QComboBox>(res::IDC_SUBNET_NUMBER);
        for (int i = 0; i < list->count(); ++i)
            subnets.push_back(list->itemText(i).toStdString());
    });
    PA added;
    EXPECT_FALSE(runAddDeviceDialog(added, frame.get()));
    EXPECT_TRUE(ui.modalRuns.empty());
    // The bridge type holds no device, so the subnet counts as full and a new subnet is
    // offered: every number but the frame's document's.
    ASSERT_FALSE(subnets.empty());
    EXPECT_EQ(subnets.front(), "1");
    EXPECT_EQ(std::count(subnets.begin(), subnets.end(), "2"), 0);
}

TEST_F(FrameDialogsTest, TheAboutBoxShowsTheProgramsIconNameVersionAndTheYearOfItsBuild)
{
    QString version, notice;
    QImage icon;
    answerDialog<CAboutDlg>(QDialog::Accepted, [&](CAboutDlg& dialog) {
        version = dialog.controls().itemAs<QLabel>(res::IDC_ABOUT_VERSION)->text();
        notice = dialog.controls().itemAs<QLabel>(res::IDC_ABOUT_NOTICE)->text();
        if (auto* picture = dialog.controls().itemAs<QLabel>(res::IDC_ABOUT_ICON))
            icon = picture->pixmap().toImage();
    });
    CAboutDlg dialog(frame.get());
    EXPECT_EQ(dialog.doModal(), QDialog::Accepted);
    EXPECT_EQ(version.toStdString(), "Volmara  Version 2.1.0");
    // The year the build wrote (tests/build/build_year_test.sh checks that it follows the clock).
    EXPECT_EQ(notice.toStdString(), "Copyright (C) " + std::string(app::kBuildYear) + " HARVIK");
    EXPECT_EQ(icon.size(), res::applicationIcon().size());
}

} // namespace
} // namespace apptest
