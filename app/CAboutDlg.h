#pragma once
// The About box: the program's name and version, and the maker's notice with the build's year.
#include "ui/platform/CDialog.h"

class CAboutDlg : public ui::CDialog {
public:
    explicit CAboutDlg(QWidget* parent);

    // The year of a build date in the form "Feb  6 2009": its last four characters.
    static std::string buildYear(const char* buildDate);

protected:
    bool onInitDialog() override;
};
