#pragma once
// The common part of the main window's four tool bars: a dialog bar whose owner-drawn buttons
// are hover toggle buttons with program bitmaps, set up on first use, and refreshed by the frame
// from the document's state (each bar's updateButtons).
#include <functional>
#include <initializer_list>
#include <utility>

#include "ui/toolkit/CCustomDialogBar.h"
#include "ui/toolkit/CHoverToggleButton.h"

class CAppState;
class CTarnixDoc;

class CAppToolbar : public ui::CCustomDialogBar {
public:
    // A button's bitmaps: normal, pressed, disabled (0: the normal one).
    struct ButtonLook {
        unsigned id;
        unsigned normal, pressed, disabled;
    };

    CAppToolbar(unsigned templateId, CTarnixDoc& document, QWidget* parent);

    ui::CHoverToggleButton* button(unsigned id) const;
    // Tells whether a command would act if it were given now (the frame answers from its command
    // rules); a button is never shown enabled for a command that would do nothing. Without it
    // every command is taken to act.
    void setCommandCheck(std::function<bool(unsigned id)> check) { m_commandCheck = std::move(check); }
    // The template's size. The frame moves a bar that does not fit beside its neighbours to a row
    // of its own, so a bar never has to hold the window wide.
    QSize sizeHint() const override { return m_templateSize; }
    QSize minimumSizeHint() const override { return QSize(1, m_templateSize.height()); }
    // Brings the buttons up to date with the document's state.
    virtual void updateButtons(const CAppState& state) = 0;

protected:
    // Sets the buttons' bitmaps; runs once, on the bar's first set-up or its first update.
    virtual void initButtons() = 0;
    void setLooks(std::initializer_list<ButtonLook> looks);
    // Runs initButtons when it has not run yet.
    void ensureInitialised();
    void initBar() override { ensureInitialised(); }
    bool commandActs(unsigned id) const { return !m_commandCheck || m_commandCheck(id); }

    CTarnixDoc& m_document;

private:
    QSize m_templateSize;
    bool m_buttonsInitialised = false;
    std::function<bool(unsigned)> m_commandCheck;
};
