#include "app/CMessageDlg.h"

#include <QApplication>

#include "res/ResourceIds.h"

CMessageDlg::CMessageDlg(QWidget* parent) : ui::CDialog(res::IDD_MESSAGE, parent)
{
    // No caption; the window exists from here on and shows only when asked.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

void CMessageDlg::setText(const std::string& text)
{
    controls().setItemText(res::IDC_MESSAGE_TEXT, QString::fromStdString(text));
    update();
}

void CMessageDlg::showNow(bool show)
{
    if (!show) {
        hide();
        return;
    }
    const bool wasHidden = isHidden();
    centerWindow();
    this->show();
    if (wasHidden)
        repaint();
}

std::string CMessageDlg::text() { return controls().itemText(res::IDC_MESSAGE_TEXT).toStdString(); }
