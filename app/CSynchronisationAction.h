#pragma once
// "Confirm Synchronization Direction": asked when the program goes online, while the document
// wants the confirmation. On OK the chosen direction is stored in the document; "Do not show
// this dialog again" only takes effect when the dialog is confirmed.
#include "ui/platform/CDialog.h"

class CTarnixDoc;

class CSynchronisationAction : public ui::CDialog {
public:
    CSynchronisationAction(CTarnixDoc* document, QWidget* parent);

protected:
    bool onInitDialog() override;
    void onOK() override;

private:
    CTarnixDoc* m_document;
};
