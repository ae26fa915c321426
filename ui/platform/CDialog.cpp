#include "ui/platform/CDialog.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>

#include "ui/platform/UiServices.h"

namespace ui {

CDialog::CDialog(unsigned templateId, QWidget* parent, const ControlFactory& factory)
    : QDialog(parent), Wnd(this), m_templateFound(buildDialog(*this, templateId, m_controls, factory))
{
    connectButtons();
}

void CDialog::connectButtons()
{
    // A click is the button's command: OK and Cancel end the dialog through their overridable
    // steps, every other button runs the handler the dialog declared for its id.
    for (const auto& [id, control] : m_controls.all()) {
        auto* button = qobject_cast<QAbstractButton*>(control.data());
        if (!button)
            continue;
        const unsigned command = id;
        connect(button, &QAbstractButton::clicked, this, [this, command] {
            if (command == static_cast<unsigned>(IDOK))
                onOK();
            else if (command == static_cast<unsigned>(IDCANCEL))
                onCancel();
            else
                runCommand(command);
        });
    }
}

int CDialog::doModal()
{
    onInitDialog();
    return uiServices().runModal(*this);
}

void CDialog::create()
{
    onInitDialog();
    show();
}

void CDialog::endDialog(int result) { done(result); }

void CDialog::centerWindow()
{
    const QRect area = parentWidget() ? parentWidget()->window()->geometry()
                                      : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid())
        move(area.center() - rect().center());
}

} // namespace ui
