#pragma once
// The mode bar: offline and online, the present mode pressed.
#include "app/CAppToolbar.h"

class CModeToolbar : public CAppToolbar {
public:
    CModeToolbar(CTarnixDoc& document, QWidget* parent);
    void updateButtons(const CAppState& state) override;

protected:
    void initButtons() override;
};
