#pragma once
// The settings property sheet, " Settings": General (sorting), Locks (lock type, its
// confirmation, the lock-mode password), Security (the authentication password of the secure
// connection) and Synchronization (default direction, its confirmation). The settings live in
// the document; the main frame keeps them in the profile.
//
// The pages store their settings only when the sheet is confirmed, and only the pages that
// were shown. Passwords are the exception: a password set or changed is stored at once, and
// cancelling the sheet afterwards keeps it.
#include <memory>
#include <vector>

#include <QDialog>

class CPropertyPage;
class CTarnixDoc;
class ISettingsPasswords;
class QTabWidget;

// The sheet's window: the pages in tabs, OK and Cancel, no Apply.
class CSettingsSheet : public QDialog {
public:
    CSettingsSheet(CTarnixDoc* document, ISettingsPasswords& passwords);
    ~CSettingsSheet() override;

    int pageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* page(int index) const { return m_pages[static_cast<std::size_t>(index)]; }
    void setActivePage(int index);
    // Confirms: every page that was shown stores its settings.
    void accept() override;

private:
    QTabWidget* m_tabs;
    std::vector<CPropertyPage*> m_pages;
};

class CSettings {
public:
    // The sheet has no parent window; it opens centred on the given one.
    CSettings(CTarnixDoc* document, ISettingsPasswords& passwords, QWidget* parent);

    // Runs the sheet; true when it was confirmed (the views then hear that the settings
    // changed).
    bool doModal();

private:
    CTarnixDoc* m_document;
    ISettingsPasswords& m_passwords;
    QWidget* m_parent;
};
