/*
 * Reads and writes check boxes and radio groups by control id. An id with no button behind it
 * reads as unticked and is skipped when written.
 */
#include "app/DialogData.h"

#include <QAbstractButton>
#include <QButtonGroup>

namespace dialogdata {

bool isChecked(const ui::DialogControls& controls, unsigned id)
{
    const auto* button = controls.itemAs<QAbstractButton>(id);
    return button && button->isChecked();
}

void setChecked(ui::DialogControls& controls, unsigned id, bool checked)
{
    if (auto* button = controls.itemAs<QAbstractButton>(id))
        button->setChecked(checked);
}

int radioValue(const ui::DialogControls& controls, std::initializer_list<unsigned> group)
{
    int index = 0;
    for (unsigned id : group) {
        if (isChecked(controls, id))
            return index;
        // Ids without a button still count, so the later ones keep their place in the list, here
        // and in setRadioValue.
        ++index;
    }
    return -1;
}

void setRadioValue(ui::DialogControls& controls, std::initializer_list<unsigned> group, int value)
{
    int index = 0;
    for (unsigned id : group) {
        auto* button = controls.itemAs<QAbstractButton>(id);
        if (button) {
            // An exclusive group never lets its last ticked button go: untick outside it.
            QButtonGroup* buttons = button->group();
            const bool exclusive = buttons && buttons->exclusive();
            // With button 0 ticked and value 1, button 0 is unticked while exclusivity is off,
            // then button 1 is ticked with it on.
            if (exclusive && index != value)
                buttons->setExclusive(false);
            button->setChecked(index == value);
            if (exclusive)
                buttons->setExclusive(true);
        }
        ++index;
    }
}

} // namespace dialogdata
