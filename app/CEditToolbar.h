#pragma once
// The edit bar: add a device (in the device list) and add a group (in the channel and
// power-group lists, once a bridge holds a device); nothing while locked.
#include "app/CAppToolbar.h"

class CEditToolbar : public CAppToolbar {
public:
    CEditToolbar(CTarnixDoc& document, QWidget* parent);
    void updateButtons(const CAppState& state) override;

protected:
    void initButtons() override;
};
