#pragma once
// The main bar: full screen, configuration tree and lock; the lock button shows the lock type
// and says in its tool tip what a click would do.
#include "app/CAppToolbar.h"

class CToggleToolbar : public CAppToolbar {
public:
    CToggleToolbar(CTarnixDoc& document, QWidget* parent);
    void updateButtons(const CAppState& state) override;

protected:
    void initButtons() override;
};
