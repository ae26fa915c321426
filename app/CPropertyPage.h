#pragma once
// One page of a property sheet, on its own child template. A page is initialised from its
// settings the first time it is shown, and only a page that has been shown stores its settings
// when the sheet is confirmed: a page never shown stores nothing.
#include "ui/platform/CDialog.h"

class CPropertyPage : public ui::CDialog {
public:
    explicit CPropertyPage(unsigned templateId);

    // The page's title: its template's caption.
    QString title() const;
    // The sheet shows the page; the first time, the page initialises its controls.
    void setActive();
    bool wasShown() const { return m_shown; }
    // The sheet was confirmed: a page that was shown stores its settings.
    void applyIfShown();

protected:
    // What the page stores on OK; nothing by default.
    virtual void onPageOK() {}

private:
    unsigned m_templateId;
    bool m_shown = false;
};
