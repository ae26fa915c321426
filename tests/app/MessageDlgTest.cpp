// The "please wait" window over the dialog a call blocks: drawn enabled, whether the block began
// before it was shown or while it shows, yet an Escape on it does not end the blocked dialog.
#include <optional>

#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QTest>

#include "app/CMessageDlg.h"
#include "app/WindowBlock.h"
#include "res/ResourceIds.h"

namespace {

TEST(MessageDlgTest, OverTheDialogItsCallBlocksItIsDrawnEnabledYetEndsNothing)
{
    for (const bool blockedFirst : {true, false}) {
        SCOPED_TRACE(blockedFirst ? "blocked before it shows" : "blocked while it shows");
        QDialog dialog;
        dialog.show();
        CMessageDlg wait(&dialog);
        wait.setText("Connecting, please wait...");
        std::optional<CWindowBlock> block;
        if (blockedFirst)
            block.emplace(&dialog);
        wait.showNow(true);
        if (!blockedFirst)
            block.emplace(&dialog);

        ASSERT_FALSE(dialog.isEnabled());
        EXPECT_TRUE(wait.isEnabled());
        EXPECT_TRUE(wait.getDlgItem(res::IDC_MESSAGE_TEXT)->isEnabled()) << "its text is not greyed";
        const QImage blocked = wait.grab().toImage();
        // The dialog waits for its call: the Escape a dialog in use would take is not passed on.
        QTest::keyClick(&wait, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(wait.isVisible());

        block.reset();
        ASSERT_TRUE(dialog.isEnabled());
        EXPECT_TRUE(wait.isEnabled());
        EXPECT_EQ(blocked, wait.grab().toImage()) << "drawn as over a window in use";
    }
}

} // namespace
