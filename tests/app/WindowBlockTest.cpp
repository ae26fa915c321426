// Blocking a window while an operation runs: nested blocks of several owners, a window that was
// disabled on its own, and a dialog that was disabled only with its parent when its block began.
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include <QDialog>
#include <QWidget>

#include "app/WindowBlock.h"

namespace {

TEST(WindowBlockTest, NestedBlocksGiveTheWindowBackOnlyAfterTheLast)
{
    QWidget window;
    std::optional<CWindowBlock> call(std::in_place, &window);
    {
        const CWindowBlock synchronisation(&window);
        EXPECT_FALSE(window.isEnabled());
    }
    EXPECT_FALSE(window.isEnabled());  // the call still runs
    call.reset();
    EXPECT_TRUE(window.isEnabled());

    // The blocks may also end in the order they began.
    std::optional<CWindowBlock> first(std::in_place, &window);
    std::optional<CWindowBlock> second(std::in_place, &window);
    first.reset();
    EXPECT_FALSE(window.isEnabled());
    second.reset();
    EXPECT_TRUE(window.isEnabled());
}

TEST(WindowBlockTest, AWindowDisabledOnItsOwnStaysDisabled)
{
    QWidget window;
    window.setEnabled(false);
    { const CWindowBlock block(&window); }
    EXPECT_FALSE(window.isEnabled());
}

TEST(WindowBlockTest, ADialogDisabledWithItsParentFollowsTheParentAfterItsBlock)
{
    QWidget mainWindow;
    QDialog dialog(&mainWindow);
    for (const bool parentBackFirst : {true, false}) {
        SCOPED_TRACE(parentBackFirst);
        std::optional<CWindowBlock> mainBlock(std::in_place, &mainWindow);
        ASSERT_FALSE(dialog.isEnabled());
        std::optional<CWindowBlock> dialogBlock(std::in_place, &dialog);
        if (parentBackFirst) {
            mainBlock.reset();
            EXPECT_FALSE(dialog.isEnabled());  // its own block still holds it
            dialogBlock.reset();
        } else {
            dialogBlock.reset();
            EXPECT_FALSE(dialog.isEnabled());  // still disabled with the main window
            mainBlock.reset();
        }
        EXPECT_TRUE(mainWindow.isEnabled());
        EXPECT_TRUE(dialog.isEnabled());
    }
}

TEST(WindowBlockTest, AWindowGoneDuringItsBlockIsLeftAlone)
{
    auto window = std::make_unique<QWidget>();
    const CWindowBlock block(window.get());
    window.reset();
}

} // namespace
