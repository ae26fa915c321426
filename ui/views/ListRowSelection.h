#pragma once
// The selected row of a list view. The view selects rows as it follows the document's
// selection; the user chooses rows with the mouse or the keys. Only the user's choice is
// passed on, so that following the document never announces back to it.
#include <functional>

namespace ui {
class CHarvikListCtrl;
}

class ListRowSelection {
public:
    // chosen hears each row the user makes current.
    ListRowSelection(ui::CHarvikListCtrl& list, std::function<void(int row)> chosen);

    // Selects, focuses, shows and marks the row, alone; false (and nothing changed) past the
    // rows or below 0.
    bool select(int row);
    // Deselects every row and clears the mark.
    void clear();
    // The row at the selection mark; false when there is none among the rows.
    bool marked(int& row) const;
    // True while the user's choice is being passed on.
    bool isPassingOn() const { return m_passingOn; }

private:
    ui::CHarvikListCtrl& m_list;
    std::function<void(int row)> m_chosen;
    bool m_selecting = false;
    bool m_passingOn = false;
};
