/*
 * Reads list rows back as text, and holds a row cache's lock on a second thread while a test acts.
 */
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

RowsHeldElsewhere::RowsHeldElsewhere(CSortedRowCache& rows)
    : m_thread([this, &rows] {
          rows.lock();
          m_held = true;
          while (!m_release)
              std::this_thread::yield();
          rows.unlock();
      })
{
    // Returns only once the lock is taken, so the caller cannot reach the rows first.
    while (!m_held)
        std::this_thread::yield();
}

RowsHeldElsewhere::~RowsHeldElsewhere() { release(); }

void RowsHeldElsewhere::release()
{
    m_release = true;
    // After the first join the thread is no longer joinable, so the destructor can follow an
    // explicit release().
    if (m_thread.joinable())
        m_thread.join();
}

int rowShowing(ui::CCustomListCtrl& list, const std::string& text)
{
    const std::vector<std::string> shown = columnTexts(list, 0);
    const auto found = std::find(shown.begin(), shown.end(), text);
    // First match wins: B among A, B, B gives 1.
    return found != shown.end() ? static_cast<int>(found - shown.begin()) : -1;
}

} // namespace liststest
