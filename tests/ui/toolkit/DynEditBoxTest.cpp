// The in-place edit box: how each way of ending an edit is reported to its owner, and that an
// edit is reported once however many ends follow.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "tests/ui/support/RecordingWnd.h"
#include "tests/ui/toolkit/support/ListTestHost.h"
#include "ui/toolkit/CDynEditBox.h"

namespace {

using ui::CDynEditBox;
using ui::WM_APP_EDIT_CANCEL;
using ui::WM_APP_EDIT_END;
using uitest::ReceivedMessage;

// Opens an edit box on a recording owner window, ends the edit by a key or by moving the focus,
// and compares what the owner received with the one message expected. An OpenBox gives each run a
// fresh window, box and second field. The end acts on these, pumpPosted then delivers what is
// still queued, and editMessages gathers both kinds of report, so the pump has to come before the
// comparison.
constexpr unsigned kBoxId = 274;

struct EndCase {
    const char* name;
    // Gets both widgets because some ends send a key to the box while others only give the focus
    // to the other field.
    std::function<void(CDynEditBox&, QLineEdit& elsewhere)> end;
    ReceivedMessage reported;
};

// An owner window with an edit box open on it, holding the focus, and a second field that can
// take the focus away.
struct OpenBox {
    OpenBox()
    {
        owner.resize(200, 60);
        elsewhere = new QLineEdit(&owner);
        elsewhere->setGeometry(0, 30, 200, 20);
        box = new CDynEditBox("Amp 1", owner.handle(), kBoxId, &owner);
        box->setGeometry(0, 0, 200, 20);
        uitest::activate(owner);
        uitest::pumpPosted();  // the box's own activation
    }

    uitest::RecordingWnd owner;
    QLineEdit* elsewhere = nullptr;
    CDynEditBox* box = nullptr;
};

// Ends are listed before cancels, whatever order they came in. That is enough here: a second
// report of either kind makes the list longer than the one expected message.
std::vector<ReceivedMessage> editMessages(const uitest::RecordingWnd& owner)
{
    std::vector<ReceivedMessage> found = owner.receivedOf(WM_APP_EDIT_END);
    for (const ReceivedMessage& m : owner.receivedOf(WM_APP_EDIT_CANCEL))
        found.push_back(m);
    return found;
}

} // namespace

TEST(DynEditBoxTest, EachEndIsReportedOnceWithItsKeyAndControlId)
{
    const std::vector<EndCase> cases{
        {"Enter accepts", [](CDynEditBox& box, QLineEdit&) { QTest::keyClick(&box, Qt::Key_Return); },
         {WM_APP_EDIT_END, 13, kBoxId}},
        {"keypad Enter accepts", [](CDynEditBox& box, QLineEdit&) { QTest::keyClick(&box, Qt::Key_Enter); },
         {WM_APP_EDIT_END, 13, kBoxId}},
        {"Tab accepts", [](CDynEditBox& box, QLineEdit&) { QTest::keyClick(&box, Qt::Key_Tab); },
         {WM_APP_EDIT_END, 9, kBoxId}},
        {"Escape cancels", [](CDynEditBox& box, QLineEdit&) { QTest::keyClick(&box, Qt::Key_Escape); },
         {WM_APP_EDIT_CANCEL, 0, 0}},
        {"leaving the box accepts as Enter", [](CDynEditBox&, QLineEdit& elsewhere) { elsewhere.setFocus(); },
         {WM_APP_EDIT_END, 13, kBoxId}},
        {"Enter, then the focus lost by the closing box",
         [](CDynEditBox& box, QLineEdit& elsewhere) {
             // Both ends happen before the queue is pumped, so the second one reaches a box whose
             // first report may still be waiting.
             QTest::keyClick(&box, Qt::Key_Return);
             elsewhere.setFocus();
         },
         {WM_APP_EDIT_END, 13, kBoxId}},
        {"Escape, then Enter", [](CDynEditBox& box, QLineEdit&) {
             QTest::keyClick(&box, Qt::Key_Escape);
             QTest::keyClick(&box, Qt::Key_Return);
         },
         {WM_APP_EDIT_CANCEL, 0, 0}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenBox open;
        // Without the focus the box would have none to lose, and the cases that move it elsewhere
        // would prove nothing.
        ASSERT_TRUE(open.box->hasFocus());
        EXPECT_EQ(open.box->selectedText().toStdString(), "Amp 1");

        c.end(*open.box, *open.elsewhere);
        uitest::pumpPosted();
        EXPECT_EQ(editMessages(open.owner), std::vector<ReceivedMessage>{c.reported});
    }
}

TEST(DynEditBoxTest, TypingReplacesTheSelectedTextAndADismissedBoxReportsNothing)
{
    OpenBox open;
    // The old text starts selected, so the first letter replaces it; otherwise the result would be
    // a mix of "Amp 1" and "Rack".
    QTest::keyClicks(open.box, "Rack");
    EXPECT_EQ(open.box->text().toStdString(), "Rack");
    // After the dismissal come a lost focus and an Enter, two ends that are reported with 13 while
    // the box is live.
    open.box->dismiss();
    open.elsewhere->setFocus();
    QTest::keyClick(open.box, Qt::Key_Return);
    uitest::pumpPosted();
    EXPECT_TRUE(editMessages(open.owner).empty());
}
