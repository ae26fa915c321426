#include "tests/ui/views/support/ListViewShow.h"

#include <algorithm>

namespace liststest {

std::vector<std::string> columnTexts(ui::CCustomListCtrl& list, int column)
{
    std::vector<std::string> shown;
    for (int row = 0; row < list.getItemCount(); ++row)
        shown.push_back(list.getItemText(row, column));
    return shown;
}

int rowShowing(ui::CCustomListCtrl& list, const std::string& text)
{
    const std::vector<std::string> shown = columnTexts(list, 0);
    const auto found = std::find(shown.begin(), shown.end(), text);
    return found != shown.end() ? static_cast<int>(found - shown.begin()) : -1;
}

} // namespace liststest
