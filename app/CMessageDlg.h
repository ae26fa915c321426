#pragma once
// The small "please wait" window shown while a dialog or flow waits on the network: one
// centred line of text, no caption. It lives for one wait: created, centred, text set, shown,
// the call, hidden, destroyed.
//
// It never takes the keyboard from the window it waits for, so Escape still reaches that
// window (a bridge dialog can be cancelled during its query); an Escape that does reach the
// wait window goes to the dialog it waits for, when that one is not blocked itself. When that
// window is hidden (cancelled), the wait window goes with it.
//
// It is drawn enabled while the window it waits for is blocked: Qt disables a window with the
// window that parents it, and a greyed text would read as "not in use".
#include <string>

#include "ui/platform/CDialog.h"

class CMessageDlg : public ui::CDialog {
public:
    // Created at once but not shown.
    explicit CMessageDlg(QWidget* parent);

    void setText(const std::string& text);
    // Shows (true) or hides the window; a window that was hidden is painted at once, so that
    // its text can be read before the caller waits.
    void showNow(bool show);
    std::string text();

protected:
    void onOK() override {}
    void onCancel() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void keepEnabled();
};
