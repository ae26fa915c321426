#pragma once
// Settings page "Synchronization": the default direction when going online, and whether going
// online asks for it.
#include "app/CPropertyPage.h"

class CTarnixDoc;

class CSynchronizationPropertyPage : public CPropertyPage {
public:
    explicit CSynchronizationPropertyPage(CTarnixDoc* document);

protected:
    bool onInitDialog() override;
    void onPageOK() override;

private:
    CTarnixDoc* m_document;
};
