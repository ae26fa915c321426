// The two confirmation dialogs of locking and going online: they start from the document's
// setting, store the choice on OK, and "Do not show this dialog again" only counts when the
// dialog is confirmed.
#include <QAbstractButton>

#include "app/CLockSelectionDialog.h"
#include "app/CSynchronisationAction.h"
#include "res/ResourceIds.h"
#include "tests/app/support/DialogTestBed.h"

namespace apptest {
namespace {

class ConfirmationDialogsTest : public DialogTest {
protected:
    // Runs the dialog: ticks the radio button and "Do not show this dialog again" as asked,
    // then confirms or cancels; checks the radio button the dialog started with.
    template <typename Dialog>
    int run(unsigned startsWith, unsigned choose, bool doNotShowAgain, bool confirm)
    {
        Dialog dialog(&doc, nullptr);
        ui.modalRuns.push_back([&](QDialog&) {
            EXPECT_TRUE(button(dialog, startsWith)->isChecked());
            button(dialog, choose)->setChecked(true);
            button(dialog, res::IDC_DO_NOT_SHOW_AGAIN)->setChecked(doNotShowAgain);
            if (confirm)
                dialog.accept();
            else
                dialog.reject();
            return dialog.result();
        });
        return dialog.doModal();
    }
    static QAbstractButton* button(ui::CDialog& dialog, unsigned id)
    {
        return qobject_cast<QAbstractButton*>(dialog.getDlgItem(id));
    }
};

TEST_F(ConfirmationDialogsTest, LockTypeIsStoredOnlyWhenConfirmed)
{
    doc.setLockType(1);
    EXPECT_EQ(run<CLockSelectionDialog>(res::IDC_LOCK_OPERATIONS, res::IDC_LOCK_CONFIGURATION, true, false), ui::IDCANCEL);
    EXPECT_EQ(doc.getLockType(), 1);
    EXPECT_TRUE(doc.getConfirmLockType());

    EXPECT_EQ(run<CLockSelectionDialog>(res::IDC_LOCK_OPERATIONS, res::IDC_LOCK_CONFIGURATION, true, true), ui::IDOK);
    EXPECT_EQ(doc.getLockType(), 0);
    EXPECT_FALSE(doc.getConfirmLockType());

    EXPECT_EQ(run<CLockSelectionDialog>(res::IDC_LOCK_CONFIGURATION, res::IDC_LOCK_OPERATIONS, false, true), ui::IDOK);
    EXPECT_EQ(doc.getLockType(), 1);
}

TEST_F(ConfirmationDialogsTest, SyncDirectionIsStoredOnlyWhenConfirmed)
{
    doc.setSyncDirection(1);
    EXPECT_EQ(run<CSynchronisationAction>(res::IDC_SYNC_DOWNLOAD, res::IDC_SYNC_UPLOAD, true, false), ui::IDCANCEL);
    EXPECT_EQ(doc.getSyncDirection(), 1);
    EXPECT_TRUE(doc.getConfirmSyncDirection());

    EXPECT_EQ(run<CSynchronisationAction>(res::IDC_SYNC_DOWNLOAD, res::IDC_SYNC_UPLOAD, true, true), ui::IDOK);
    EXPECT_EQ(doc.getSyncDirection(), 0);
    EXPECT_FALSE(doc.getConfirmSyncDirection());

    EXPECT_EQ(run<CSynchronisationAction>(res::IDC_SYNC_UPLOAD, res::IDC_SYNC_DOWNLOAD, false, true), ui::IDOK);
    EXPECT_EQ(doc.getSyncDirection(), 1);
}

} // namespace
} // namespace apptest
