/*
 * Fills the About box once, when the dialog starts, joining fixed text with string resources and
 * the build year.
 */
#include "app/CAboutDlg.h"

#include <string>

#include <QLabel>
#include <QPixmap>

#include "app/BuildYear.h"
#include "res/ProgramImages.h"
#include "res/ResourceIds.h"
#include "res/Strings.h"

CAboutDlg::CAboutDlg(QWidget* parent) : ui::CDialog(res::IDD_ABOUTBOX, parent) {}

bool CAboutDlg::onInitDialog()
{
    if (auto* icon = controls().itemAs<QLabel>(res::IDC_ABOUT_ICON))
        icon->setPixmap(QPixmap::fromImage(res::applicationIcon()));
    // The version number is written out here, so it has to be changed by hand, while the year
    // comes from the build.
    const std::string version = std::string(res::stringOf<res::IDS_PROGRAM_NAME>()) + "  Version 2.1.0";
    controls().setItemText(res::IDC_ABOUT_VERSION, QString::fromStdString(version));
    const std::string notice = "Copyright (C) " + std::string(app::kBuildYear) + " " + std::string(res::stringOf<res::IDS_MAKER_NAME>());
    controls().setItemText(res::IDC_ABOUT_NOTICE, QString::fromStdString(notice));
    // The extra line is emptied, so no text from the dialog template stays visible.
    controls().setItemText(res::IDC_ABOUT_EXTRA, QString());
    return true;
}
