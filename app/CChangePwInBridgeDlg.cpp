/*
 * Lets the base dialog set itself up first, then replaces the OK caption and window title.
 */
#include "app/CChangePwInBridgeDlg.h"

#include "res/Strings.h"

bool CChangePwInBridgeDlg::onInitDialog()
{
    CSetPwInBridgeDlg::onInitDialog();
    controls().setItemText(ui::IDOK, QString::fromStdString(std::string(res::stringOf<res::IDS_SET>())));
    setWindowTitle(QString::fromStdString(std::string(res::stringOf<res::IDS_CHANGE_RBX_24E_PASSWORD>())));
    return true;
}
