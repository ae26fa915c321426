// The desktop's message boxes answer Enter with their first button, or with the one the caller
// names as the default: a Yes/No/Cancel question (save before locking) taken with Enter must
// not fall to Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "ui/platform/QtUiServices.h"

namespace {

using namespace ui;

// Shows a box with the buttons and answers it with one key, typed where the keyboard is.
int answerWithKey(unsigned flags, Qt::Key key)
{
    QtUiServices desktop;
    QTimer::singleShot(0, [key] {
        // The box is up: the timer runs in its event loop.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QWidget* keyboard = box->focusWidget() ? box->focusWidget() : box;
        QTest::keyClick(keyboard, key);
    });
    return desktop.messageBox("Save changes to show.cfa?", flags | MB_ICONEXCLAMATION, nullptr);
}

TEST(MessageBox, EnterPicksTheFirstButtonUnlessTheCallerNamesAnother)
{
    const struct {
        const char* name;
        unsigned flags;
        int answer;
    } cases[] = {
        {"OK", MB_OK, IDOK},
        {"OK/Cancel", MB_OKCANCEL, IDOK},
        {"Yes/No", MB_YESNO, IDYES},
        {"Yes/No/Cancel", MB_YESNOCANCEL, IDYES},
        {"Retry/Cancel", MB_RETRYCANCEL, IDRETRY},
        {"Yes/No, No named", MB_YESNO | MB_DEFBUTTON2, IDNO},
        {"Yes/No/Cancel, No named", MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {"Yes/No/Cancel, Cancel named", MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {"Yes/No, a third named that it lacks", MB_YESNO | MB_DEFBUTTON3, IDYES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answerWithKey(c.flags, Qt::Key_Return), c.answer);
        EXPECT_EQ(answerWithKey(c.flags, Qt::Key_Enter), c.answer) << "the keypad's Enter";
    }
}

} // namespace
