#pragma once
// Settings page "General": whether groups and their members are sorted by name.
#include "app/CPropertyPage.h"

class CTarnixDoc;

class CGeneralPropertyPage : public CPropertyPage {
public:
    explicit CGeneralPropertyPage(CTarnixDoc* document);

protected:
    bool onInitDialog() override;
    void onPageOK() override;

private:
    CTarnixDoc* m_document;
};
