/*
 * Builds the tabbed settings window and runs it modally. The sheet initialises a page when its tab
 * is first activated and on confirmation asks the pages to store, while CSettings places the
 * window and tells the views afterwards.
 */
#include "app/CSettings.h"

#include <QDialogButtonBox>
#include <QWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/CGeneralPropertyPage.h"
#include "app/CLocksPropertyPage.h"
#include "app/CSecurityPropertyPage.h"
#include "app/CSynchronizationPropertyPage.h"
#include "document/TarnixDoc.h"
#include "res/Strings.h"
#include "ui/platform/UiServices.h"

CSettingsSheet::CSettingsSheet(CTarnixDoc* document, ISettingsPasswords& passwords)
    : m_tabs(new QTabWidget(this))
{
    setWindowTitle(QString::fromStdString(std::string(res::stringOf<res::IDS_SETTINGS>())));
    m_pages = {new CGeneralPropertyPage(document), new CLocksPropertyPage(document, passwords),
               new CSecurityPropertyPage(document, passwords), new CSynchronizationPropertyPage(document)};
    for (CPropertyPage* page : m_pages)
        m_tabs->addTab(page, page->title());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // Qt reports -1 when no tab is current.
        if (index >= 0)
            m_pages[static_cast<std::size_t>(index)]->setActive();
    });
    // Page 0 became current while the tabs were added, before the signal was connected, so it
    // needs this explicit activation.
    setActivePage(0);
}

CSettingsSheet::~CSettingsSheet() = default;

void CSettingsSheet::setActivePage(int index)
{
    m_tabs->setCurrentIndex(index);
    m_pages[static_cast<std::size_t>(index)]->setActive();
}

void CSettingsSheet::accept()
{
    for (CPropertyPage* page : m_pages)
        page->applyIfShown();
    QDialog::accept();
}

CSettings::CSettings(CTarnixDoc* document, ISettingsPasswords& passwords, QWidget* parent)
    : m_document(document), m_passwords(passwords), m_parent(parent)
{
}

bool CSettings::doModal()
{
    CSettingsSheet sheet(m_document, m_passwords);
    if (m_parent) {
        sheet.adjustSize();
        // With the parent's centre at (500, 400) and a 300 by 200 sheet, the corner goes to (351,
        // 301).
        sheet.move(m_parent->window()->geometry().center() - sheet.rect().center());
    }
    if (ui::uiServices().runModal(sheet) != QDialog::Accepted)
        return false;
    if (m_document)
        m_document->notifyViews(nullptr, 1, PA_ROOT);
    return true;
}
