#include "app/CPropertyPage.h"

#include "res/Resources.h"

CPropertyPage::CPropertyPage(unsigned templateId) : ui::CDialog(templateId, nullptr), m_templateId(templateId)
{
    setWindowFlags(Qt::Widget);
    // The sheet's layout sizes the tabs: a page asks for the size of its template.
    setMinimumSize(size());
}

QString CPropertyPage::title() const
{
    const res::DialogTemplate* page = res::findDialog(m_templateId);
    return page ? QString::fromUtf8(page->caption) : QString();
}

void CPropertyPage::setActive()
{
    if (m_shown)
        return;
    m_shown = true;
    onInitDialog();
}

void CPropertyPage::applyIfShown()
{
    if (m_shown)
        onPageOK();
}
