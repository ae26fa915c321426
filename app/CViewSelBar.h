#pragma once
// The view select bar: one button per main view, the shown one pressed; the group overview
// needs a bridge, the details something whose details can be shown.
#include "app/CAppToolbar.h"

class CViewSelBar : public CAppToolbar {
public:
    CViewSelBar(CTarnixDoc& document, QWidget* parent);
    void updateButtons(const CAppState& state) override;
    // Enables the Details button when asked to or while the details are shown.
    void enableDetails(bool enable);

protected:
    void initButtons() override;
};
