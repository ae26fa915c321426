#pragma once
// Reading and setting check boxes and radio groups of a dialog by control id, as the dialogs
// exchange their members with their controls. A radio group's value is the index of its ticked
// button in the order given (the template's order), -1 when none is ticked.
#include <initializer_list>

#include "ui/platform/DialogTemplate.h"

namespace dialogdata {

bool isChecked(const ui::DialogControls& controls, unsigned id);
void setChecked(ui::DialogControls& controls, unsigned id, bool checked);
int radioValue(const ui::DialogControls& controls, std::initializer_list<unsigned> group);
// A value outside the group unticks every button.
void setRadioValue(ui::DialogControls& controls, std::initializer_list<unsigned> group, int value);

} // namespace dialogdata
