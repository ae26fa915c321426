#include "app/CAboutDlg.h"

#include <cstring>

#include "res/ResourceIds.h"
#include "res/Strings.h"

CAboutDlg::CAboutDlg(QWidget* parent) : ui::CDialog(res::IDD_ABOUTBOX, parent) {}

std::string CAboutDlg::buildYear(const char* buildDate)
{
    const std::size_t length = std::strlen(buildDate);
    return length >= 4 ? std::string(buildDate + length - 4) : std::string(buildDate);
}

bool CAboutDlg::onInitDialog()
{
    const std::string version = std::string(res::stringOf<res::IDS_PROGRAM_NAME>()) + "  Version 2.1.0";
    controls().setItemText(res::IDC_ABOUT_VERSION, QString::fromStdString(version));
    const std::string notice = "Copyright (C) " + buildYear(__DATE__) + " " + std::string(res::stringOf<res::IDS_MAKER_NAME>());
    controls().setItemText(res::IDC_ABOUT_NOTICE, QString::fromStdString(notice));
    controls().setItemText(res::IDC_ABOUT_EXTRA, QString());
    return true;
}
