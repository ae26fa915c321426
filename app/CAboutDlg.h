#pragma once
// The About box: the program's name and version, and the maker's notice with the build's year.
#include "ui/platform/CDialog.h"

class CAboutDlg : public ui::CDialog {
public:
    explicit CAboutDlg(QWidget* parent);

protected:
    bool onInitDialog() override;
};
