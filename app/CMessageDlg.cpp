#include "app/CMessageDlg.h"

#include <QApplication>
#include <QEvent>

#include "res/ResourceIds.h"

CMessageDlg::CMessageDlg(QWidget* parent) : ui::CDialog(res::IDD_MESSAGE, parent)
{
    // No caption; the window exists from here on and shows only when asked.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (parent)
        parent->installEventFilter(this);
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
    // Shown over the window it waits for, which is blocked by then and takes this one with it.
    keepEnabled();
    centerWindow();
    this->show();
    if (wasHidden)
        repaint();
}

std::string CMessageDlg::text() { return controls().itemText(res::IDC_MESSAGE_TEXT).toStdString(); }

void CMessageDlg::onCancel()
{
    // Only a dialog that could take the Escape itself: one blocked by its own call must not end
    // under it.
    auto* waitingDialog = qobject_cast<QDialog*>(parentWidget());
    if (waitingDialog && waitingDialog->isEnabled())
        waitingDialog->reject();
}

void CMessageDlg::keepEnabled()
{
    if (!isEnabled())
        setEnabled(true);
}

void CMessageDlg::changeEvent(QEvent* event)
{
    // A block that starts while the text shows (the synchronisation holds the main window) would
    // grey it out too.
    if (event->type() == QEvent::EnabledChange)
        keepEnabled();
    ui::CDialog::changeEvent(event);
}

bool CMessageDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Hidden by the program (the dialog ended), not minimised by the operator.
    if (watched == parentWidget() && event->type() == QEvent::Hide && !event->spontaneous())
        hide();
    return ui::CDialog::eventFilter(watched, event);
}
