/*
 * Edits the document's default direction and confirmation flag: onInitDialog fills the controls
 * from them, and onPageOK writes both back.
 */
#include "app/CSynchronizationPropertyPage.h"

#include "app/DialogData.h"
#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"

namespace {
// Radio values: 0 upload (network to PC), 1 download (PC to network).
constexpr auto kDirectionButtons = {res::IDC_SYNC_UPLOAD, res::IDC_SYNC_DOWNLOAD};
}

CSynchronizationPropertyPage::CSynchronizationPropertyPage(CTarnixDoc* document)
    : CPropertyPage(res::IDD_SETTINGS_SYNCHRONIZATION), m_document(document)
{
}

bool CSynchronizationPropertyPage::onInitDialog()
{
    // Without a document there is nothing to load, and onPageOK likewise stores nothing.
    if (!m_document)
        return true;
    dialogdata::setRadioValue(controls(), kDirectionButtons, m_document->getSyncDirection() == 1 ? 1 : 0);
    dialogdata::setChecked(controls(), res::IDC_CONFIRM_SYNC_DIRECTION, m_document->getConfirmSyncDirection());
    return true;
}

void CSynchronizationPropertyPage::onPageOK()
{
    if (!m_document)
        return;
    m_document->setSyncDirection(dialogdata::radioValue(controls(), kDirectionButtons) != 0 ? 1 : 0);
    // Stored both ways, so a confirmation that CSynchronisationAction switched off can be switched
    // on again here.
    m_document->setConfirmSyncDirection(dialogdata::isChecked(controls(), res::IDC_CONFIRM_SYNC_DIRECTION));
}
