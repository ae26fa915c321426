/*
 * Lets the user pick the lock type and writes the choice to the document on OK. Without a document
 * the dialog still opens and closes, but stores nothing.
 */
#include "app/CLockSelectionDialog.h"

#include "app/DialogData.h"
#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"

namespace {
// Radio values: 0 operations and configuration, 1 configuration only.
constexpr auto kLockTypes = {res::IDC_LOCK_OPERATIONS, res::IDC_LOCK_CONFIGURATION};
}

CLockSelectionDialog::CLockSelectionDialog(CTarnixDoc* document, QWidget* parent)
    : ui::CDialog(res::IDD_CONFIRM_LOCK_TYPE, parent), m_document(document)
{
}

bool CLockSelectionDialog::onInitDialog()
{
    ui::CDialog::onInitDialog();
    // Radio order and stored value run opposite ways: type 1 is button 0, and anything else, or no
    // document, selects button 1. onOK() maps back the same way.
    dialogdata::setRadioValue(controls(), kLockTypes, m_document && m_document->getLockType() == 1 ? 0 : 1);
    dialogdata::setChecked(controls(), res::IDC_DO_NOT_SHOW_AGAIN, false);
    return true;
}

void CLockSelectionDialog::onOK()
{
    if (m_document) {
        if (dialogdata::isChecked(controls(), res::IDC_DO_NOT_SHOW_AGAIN))
            m_document->setConfirmLockType(false);
        m_document->setLockType(dialogdata::radioValue(controls(), kLockTypes) == 0 ? 1 : 0);
    }
    endDialog(ui::IDOK);
}
