// The tool bars' toggle button: pressing toggles, a release outside takes it back, a disabled
// button ignores the mouse, hovering starts on a move and ends on the hover tick, and the
// picture follows the state with its fall-backs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QSignalSpy>
#include <QTest>

#include "tests/ui/support/RecordingWnd.h"
#include "tests/ui/toolkit/support/ListTestHost.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CHoverToggleButton.h"

namespace {

using ui::CHoverToggleButton;

// Presses, hovers and repaints a toggle button in a small active window and checks its state, the
// picture it chooses and the pixels it draws. The Host constructor sets the three pictures and
// activates the window, and cases that need other pictures set them again. Hovering starts with a
// mouse move but ends through the timer message, which tick hands to the button directly. State
// changes only schedule a paint, so PaintCounter sees it once the event loop has run.
constexpr unsigned kNormal = 158;
constexpr unsigned kPressed = 159;
constexpr unsigned kDisabled = 145;

struct Host {
    Host()
    {
        window.resize(120, 60);
        button = new CHoverToggleButton(285, &window);
        button->setGeometry(10, 10, 30, 26);
        button->setBitmapIds(kNormal, kPressed, kDisabled, 0);
        uitest::activate(window);
    }
    uitest::RecordingWnd window;
    CHoverToggleButton* button;
};

// Calls the handler itself, so the tests need not wait for the real timer and decide where the
// cursor is at each tick.
void tick(CHoverToggleButton& button)
{
    button.onMessage(ui::WM_TIMER, CHoverToggleButton::kHoverTimerId, 0);
}

// Counts the paints the button gets.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the event go on to the button, which paints as usual while being
        // counted.
        return false;
    }
    int paints = 0;
};

} // namespace

TEST(HoverToggleButtonTest, PressingTogglesAndAReleaseOutsideTakesItBack)
{
    struct Case {
        const char* name;
        bool enabled;
        bool releaseInside;
        bool pressedAfter;
        int clicks;
    };
    const std::vector<Case> cases{
        {"click inside", true, true, true, 1},
        {"released outside: cancelled", true, false, false, 0},
        {"disabled", false, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        CHoverToggleButton& button = *host.button;
        button.enable(c.enabled);
        // Attached before the press so that no click of the sequence is missed.
        QSignalSpy clicked(&button, &QAbstractButton::clicked);

        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
        // A disabled button must not even look pressed for a moment, hence the comparison with the
        // enabled flag.
        EXPECT_EQ(button.isPressed(), c.enabled) << "the pressed look shows at once";
        // The button is 30 by 26, so (6, 6) lies inside it and (80, 40) outside.
        const QPoint release = c.releaseInside ? QPoint(6, 6) : QPoint(80, 40);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, release);

        EXPECT_EQ(button.isPressed(), c.pressedAfter);
        EXPECT_EQ(clicked.count(), c.clicks);
    }
}

TEST(HoverToggleButtonTest, ASecondClickReleasesIt)
{
    Host host;
    // Each call is a full press and release: the first turns the button on, the second turns it
    // off.
    QTest::mouseClick(host.button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(host.button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(host.button->isPressed());
}

TEST(HoverToggleButtonTest, HoveringStartsOnAMoveAndEndsOnTheTickAfterTheCursorLeft)
{
    Host host;
    CHoverToggleButton& button = *host.button;
    QTest::mouseMove(&button, QPoint(5, 5));
    ASSERT_TRUE(button.isHovering());

    // The tick goes by the position of the cursor, so it is put over the button before the first
    // tick and away from it before the second. In the window the button covers x 10 to 39 and y 10
    // to 35, which leaves (100, 50) outside.
    QCursor::setPos(button.mapToGlobal(QPoint(5, 5)));
    tick(button);
    EXPECT_TRUE(button.isHovering()) << "the cursor is still over it";

    QCursor::setPos(host.window.mapToGlobal(QPoint(100, 50)));
    tick(button);
    EXPECT_FALSE(button.isHovering());

    button.setPressed(true);
    QTest::mouseMove(&button, QPoint(6, 6));
    EXPECT_FALSE(button.isHovering()) << "a button that is on does not rise";
    // Switched off again first, so that being disabled is the only thing left to keep the next
    // move from starting a hover.
    button.setPressed(false);
    button.enable(false);
    QTest::mouseMove(&button, QPoint(7, 7));
    EXPECT_FALSE(button.isHovering()) << "nor does a disabled one";
}

TEST(HoverToggleButtonTest, ThePictureFollowsTheStateAndFallsBackToTheNormalOne)
{
    struct Case {
        const char* name;
        // 0 means that the button has no such picture.
        unsigned pressedId, disabledId;
        bool enabled, pressed;
        unsigned shown;
    };
    // Disabled outranks pressed: a button that is on but disabled shows the disabled picture.
    // Where the wanted picture has id 0, the normal one is shown.
    const std::vector<Case> cases{
        {"off", kPressed, kDisabled, true, false, kNormal},
        {"on", kPressed, kDisabled, true, true, kPressed},
        {"disabled off", kPressed, kDisabled, false, false, kDisabled},
        {"disabled on", kPressed, kDisabled, false, true, kDisabled},
        {"on without a pressed picture", 0, kDisabled, true, true, kNormal},
        {"disabled without a disabled picture", kPressed, 0, false, false, kNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        host.button->setBitmapIds(kNormal, c.pressedId, c.disabledId, 0);
        host.button->enable(c.enabled);
        host.button->setPressed(c.pressed);
        EXPECT_EQ(host.button->currentBitmapId(), c.shown);
    }
}

TEST(HoverToggleButtonTest, DrawsTheProgramBitmapEitherByResourceOrByPoolId)
{
    // The device view names its Back button by pool id, the bars by resource id: both draw.
    for (const unsigned normal : {119u, 119u + 0x8000u}) {
        SCOPED_TRACE(normal);
        Host host;
        host.button->setBitmapIds(normal, 0, 0, 0);
        host.button->resize(50, 19);
        const QImage drawn = host.button->grab().toImage();
        // Both runs are compared with this one pool picture, so the plain id and the id raised by
        // 0x8000 must lead to the same bitmap.
        const QImage expected = ui::getBitmapPool()->getBitmap(0x8000 + 119, nullptr);
        ASSERT_FALSE(expected.isNull());
        // The picture starts at (2, 2); a pixel in its middle that is not the colour key.
        bool compared = false;
        // x runs from 10 to 39 and y is 7 in the source; with the offset of 2 that is 12 to 41 and
        // 9 in the button, well inside its 50 by 19.
        for (int x = 10; x < 40 && !compared; ++x) {
            const QRgb source = expected.pixel(x, 7);
            // The mask drops the alpha byte, which may differ between the grabbed image and the
            // source.
            if ((source & 0xFFFFFF) == 0xFF00FF)
                continue;
            EXPECT_EQ(drawn.pixel(x + 2, 9) & 0xFFFFFF, source & 0xFFFFFF);
            compared = true;
        }
        // Fails if the row held nothing but the colour key, since the loop would then have
        // compared no pixel.
        EXPECT_TRUE(compared);
    }
}

TEST(HoverToggleButtonTest, StateSetByItsBarIsPaintedOnceWithTheWindow)
{
    Host host;
    // Lets the paints caused by showing the window happen first; they would be counted otherwise.
    QCoreApplication::processEvents();
    PaintCounter counter(host.button);
    host.button->enable(false);
    host.button->enable(true);
    host.button->setPressed(true);
    host.button->setBitmapIds(kNormal, kPressed, kDisabled, 0);
    EXPECT_EQ(counter.paints, 0) << "no change of state paints at once";
    QCoreApplication::processEvents();
    // Qt merges the pending updates of a widget, so four calls end in one paint, drawn with the
    // last state: enabled and pressed.
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(host.button->currentBitmapId(), kPressed);
}
