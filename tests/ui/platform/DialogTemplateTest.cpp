// Dialogs built from their templates: places converted from dialog units, controls found by id,
// radio groups as the template groups them, and windows that supply their own control widgets.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "res/ResourceIds.h"
#include "ui/platform/DialogTemplate.h"

using namespace ui;

// Builds one template into a dialog, then works on its controls through the id lookup. The order
// matters: the default-button checks come before OK is disabled and renamed further down.
TEST(DialogTemplateTest, ControlsSitAtTheirConvertedPlacesAndAreFoundById)
{
    QDialog dialog;
    DialogControls controls;
    ASSERT_TRUE(buildDialog(dialog, res::IDD_CONFIRM_LOCK_TYPE, controls));

    EXPECT_EQ(dialog.windowTitle(), "Confirm Lock Type");
    // Here a horizontal unit gives 1.5 pixels and a vertical one 1.625: 220 x 1.5 = 330 and 80 x
    // 1.625 = 130.
    EXPECT_EQ(dialog.size(), QSize(330, 130));  // 220 x 80 dialog units
    QWidget* operations = controls.item(res::IDC_LOCK_OPERATIONS);
    ASSERT_NE(operations, nullptr);
    // Fractions are cut off: 10 x 1.625 = 16.25 becomes 16, for the top edge as for the height.
    EXPECT_EQ(operations->geometry(), QRect(15, 16, 300, 16));  // 10, 10, 200 x 10
    EXPECT_EQ(controls.itemText(res::IDOK), "&OK");
    EXPECT_TRUE(controls.itemAs<QPushButton>(res::IDOK)->isDefault());
    EXPECT_FALSE(controls.itemAs<QPushButton>(res::IDCANCEL)->isDefault());

    EXPECT_TRUE(controls.enableItem(res::IDOK, false));
    EXPECT_FALSE(controls.itemAs<QPushButton>(res::IDOK)->isEnabled());
    // For an id that no control of the dialog has, the call reports false.
    EXPECT_FALSE(controls.enableItem(271, false));
    EXPECT_TRUE(controls.setItemText(res::IDOK, "&Set"));
    EXPECT_EQ(controls.itemText(res::IDOK), "&Set");
    // The static id finds nothing, so a control that has to be reached later needs an id of its
    // own.
    EXPECT_EQ(controls.item(res::IDC_STATIC), nullptr);
}

TEST(DialogTemplateTest, RadioButtonsOfAGroupExcludeEachOtherAndNothingElse)
{
    QDialog dialog;
    DialogControls controls;
    ASSERT_TRUE(buildDialog(dialog, res::IDD_CONFIRM_LOCK_TYPE, controls));
    auto* operations = controls.itemAs<QRadioButton>(res::IDC_LOCK_OPERATIONS);
    auto* configuration = controls.itemAs<QRadioButton>(res::IDC_LOCK_CONFIGURATION);
    auto* again = controls.itemAs<QCheckBox>(res::IDC_DO_NOT_SHOW_AGAIN);
    ASSERT_TRUE(operations && configuration && again);

    // Neither is chosen until the dialog sets one.
    EXPECT_FALSE(operations->isChecked());
    EXPECT_FALSE(configuration->isChecked());
    // Choosing the second radio button must clear the first, while ticking the check box last must
    // leave the radio choice alone.
    operations->setChecked(true);
    configuration->setChecked(true);
    again->setChecked(true);
    EXPECT_FALSE(operations->isChecked());
    EXPECT_TRUE(configuration->isChecked());
    EXPECT_TRUE(again->isChecked());
}

TEST(DialogTemplateTest, AFactoryMakesTheControlsAWindowOwns)
{
    QWidget page;
    DialogControls controls;
    QWidget* ownList = nullptr;
    // The factory is offered the template's controls. Null from it leaves the making to the
    // builder, which is why the progress control still exists at the end.
    const bool built = buildDialog(page, res::IDD_SYNCHRONIZE, controls,
                                   [&](const res::DialogControl& control, QWidget* parent) -> QWidget* {
                                       if (control.id != res::IDC_SYNC_LIST)
                                           return nullptr;
                                       // The parent passed in becomes the Qt owner, so page
                                       // deletes the label and the test must not.
                                       ownList = new QLabel("own list", parent);
                                       return ownList;
                                   });
    ASSERT_TRUE(built);
    ASSERT_NE(ownList, nullptr);
    EXPECT_EQ(controls.item(res::IDC_SYNC_LIST), ownList);
    EXPECT_EQ(ownList->parentWidget(), &page);
    // 7 x 1.5 = 10.5 gives 10, 7 x 1.625 = 11.375 gives 11 and 166 x 1.625 = 269.75 gives 269: cut
    // off, not rounded.
    EXPECT_EQ(ownList->geometry(), QRect(10, 11, 330, 269));  // 7, 7, 220 x 166
    EXPECT_NE(controls.item(res::IDC_PROGRESS), nullptr);
}

TEST(DialogTemplateTest, AnUnknownTemplateBuildsNothing)
{
    QWidget window;
    // A size no template would be expected to give, so that a resize by the failed build would
    // show.
    window.resize(10, 10);
    DialogControls controls;
    EXPECT_FALSE(buildDialog(window, 1, controls));
    EXPECT_EQ(window.size(), QSize(10, 10));
    EXPECT_TRUE(window.children().isEmpty());
}
