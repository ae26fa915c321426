#pragma once
// A dialog on a dialog template, in the manner the program's dialogs are written: controls by
// id, a first-time set-up when it opens, OK and Cancel that a dialog may override (detail pages
// ignore Enter and Escape that way), buttons whose clicks are commands of the dialog, and a
// modal run through the desktop seam so that tests script it.
//
//   class CSkinSelect : public ui::CDialog {
//   public:
//       explicit CSkinSelect(QWidget* parent) : CDialog(res::IDD_SKIN_SELECT, parent) {
//           onCommand(res::IDC_REFRESH, [this] { refresh(); });
//       }
//   protected:
//       bool onInitDialog() override;  // fill the controls
//       void onOK() override;          // read them, then CDialog::onOK()
//   };
#include <QDialog>

#include "ui/platform/CmdTarget.h"
#include "ui/platform/DialogTemplate.h"
#include "ui/platform/UiServices.h"
#include "ui/platform/Wnd.h"

namespace ui {

class CDialog : public QDialog, public Wnd, public CmdTarget {
public:
    // Builds the template's controls at once; a template that does not exist leaves the dialog
    // empty (templateFound() says so).
    explicit CDialog(unsigned templateId, QWidget* parent = nullptr, const ControlFactory& factory = {});

    // Runs onInitDialog and then the dialog modally; the result the dialog ended with (IDOK,
    // IDCANCEL or what endDialog was given).
    int doModal();
    // Shows the dialog without a modal run (a modeless window), after onInitDialog.
    void create();
    // Ends the dialog with the result.
    void endDialog(int result);

    bool templateFound() const { return m_templateFound; }
    DialogControls& controls() { return m_controls; }
    QWidget* getDlgItem(unsigned id) const { return m_controls.item(id); }
    // Centres the dialog on its parent (on the screen without one).
    void centerWindow();

    // Escape, the close box and the Cancel button come here, Enter on the default OK button
    // and the OK button there: to the overridable onCancel and onOK.
    void reject() override { onCancel(); }
    void accept() override { onOK(); }

protected:
    // Once before the dialog first shows; the result is not used.
    virtual bool onInitDialog() { return true; }
    virtual void onOK() { endDialog(IDOK); }
    virtual void onCancel() { endDialog(IDCANCEL); }

private:
    void connectButtons();

    DialogControls m_controls;
    bool m_templateFound;
};

} // namespace ui
