/*
 * Asks for the synchronisation direction: onInitDialog selects the radio button for the document's
 * stored direction, and onOK writes the choice back before closing the dialog.
 */
#include "app/CSynchronisationAction.h"

#include "app/DialogData.h"
#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"

namespace {
// Radio values: 0 upload (network to PC), 1 download (PC to network).
constexpr auto kDirections = {res::IDC_SYNC_UPLOAD, res::IDC_SYNC_DOWNLOAD};
}

CSynchronisationAction::CSynchronisationAction(CTarnixDoc* document, QWidget* parent)
    : ui::CDialog(res::IDD_CONFIRM_SYNC_DIRECTION, parent), m_document(document)
{
}

bool CSynchronisationAction::onInitDialog()
{
    ui::CDialog::onInitDialog();
    // Any stored direction other than 1, or a missing document, selects radio 0, upload.
    dialogdata::setRadioValue(controls(), kDirections, m_document && m_document->getSyncDirection() == 1 ? 1 : 0);
    dialogdata::setChecked(controls(), res::IDC_DO_NOT_SHOW_AGAIN, false);
    return true;
}

void CSynchronisationAction::onOK()
{
    if (m_document) {
        // The box can only switch the confirmation off; left clear, the document's setting stays
        // as it was.
        if (dialogdata::isChecked(controls(), res::IDC_DO_NOT_SHOW_AGAIN))
            m_document->setConfirmSyncDirection(false);
        m_document->setSyncDirection(dialogdata::radioValue(controls(), kDirections) == 1 ? 1 : 0);
    }
    endDialog(ui::IDOK);
}
