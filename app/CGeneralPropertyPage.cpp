/*
 * Shows the document's group sorting flag as a check box and stores it back when the page is
 * confirmed; without a document the box starts clear and nothing is stored.
 */
#include "app/CGeneralPropertyPage.h"

#include "app/DialogData.h"
#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"

CGeneralPropertyPage::CGeneralPropertyPage(CTarnixDoc* document)
    : CPropertyPage(res::IDD_SETTINGS_GENERAL), m_document(document)
{
}

bool CGeneralPropertyPage::onInitDialog()
{
    dialogdata::setChecked(controls(), res::IDC_SORT_GROUPS, m_document && m_document->getSortGroups());
    return true;
}

void CGeneralPropertyPage::onPageOK()
{
    if (m_document)
        m_document->setSortGroups(dialogdata::isChecked(controls(), res::IDC_SORT_GROUPS));
}
