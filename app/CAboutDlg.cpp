#include "app/CAboutDlg.h"

#include <cstring>

#include <QLabel>
#include <QPixmap>

#include "res/ProgramImages.h"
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
    if (auto* icon = controls().itemAs<QLabel>(res::IDC_ABOUT_ICON))
        icon->setPixmap(QPixmap::fromImage(res::applicationIcon()));
    const std::string version = std::string(res::stringOf<res::IDS_PROGRAM_NAME>()) + "  Version 2.1.0";
    controls().setItemText(res::IDC_ABOUT_VERSION, QString::fromStdString(version));
    const std::string notice = "Copyright (C) " + buildYear(__DATE__) + " " + std::string(res::stringOf<res::IDS_MAKER_NAME>());
    controls().setItemText(res::IDC_ABOUT_NOTICE, QString::fromStdString(notice));
    controls().setItemText(res::IDC_ABOUT_EXTRA, QString());
    return true;
}
