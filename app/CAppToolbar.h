#pragma once
// The common part of the main window's four tool bars: a dialog bar whose owner-drawn buttons
// are hover toggle buttons with program bitmaps, set up on first use, and refreshed by the frame
// from the document's state (each bar's updateButtons).
#include <initializer_list>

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
    // The template's size; in a narrow window the bar is cut at the right, so that the bars
    // never hold the window wider than the desktop.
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

    CTarnixDoc& m_document;

private:
    QSize m_templateSize;
    bool m_buttonsInitialised = false;
};
