#pragma once
// Asks for a password and lets the user go on only with the right one (or Cancel).
#include "core/STLString.h"
#include "ui/platform/CDialog.h"

class CPasswordValidationDialog : public ui::CDialog {
public:
    // Caption and descriptive text as string-table ids; 0 keeps the template's.
    CPasswordValidationDialog(int captionId, int textId, QWidget* parent);

    // IDOK only after the right password, IDCANCEL when the user gave up.
    int doModal(const CSTLString& expectedPassword);

protected:
    virtual bool isPasswordValid(const CSTLString& expected, const CSTLString& entered);

    bool onInitDialog() override;
    void onOK() override;

private:
    int m_captionId;
    int m_textId;
    CSTLString m_expected;
};
