#pragma once
// "Confirm Lock Type": asked when the user locks, while the document wants the confirmation.
// On OK the chosen lock type is stored in the document; "Do not show this dialog again" only
// takes effect when the dialog is confirmed.
#include "ui/platform/CDialog.h"

class CTarnixDoc;

class CLockSelectionDialog : public ui::CDialog {
public:
    CLockSelectionDialog(CTarnixDoc* document, QWidget* parent);

protected:
    bool onInitDialog() override;
    void onOK() override;

private:
    CTarnixDoc* m_document;
};
