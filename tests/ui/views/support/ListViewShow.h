#pragma once
// A list view of the tests over the show, made as the frame makes a main view (sized to the
// host, shown, initialised, its posted work done), and its rows found by what they show.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/ui/views/support/ListsShow.h"

#include "tests/ui/support/RecordingWnd.h"
#include "ui/toolkit/CCustomListCtrl.h"
#include "ui/views/CSortedRowCache.h"
#include <algorithm>

namespace liststest {

// The texts of a column of the list, top down.
std::vector<std::string> columnTexts(ui::CCustomListCtrl& list, int column);
// The row whose first column shows the text; -1 when none does.
int rowShowing(ui::CCustomListCtrl& list, const std::string& text);

// The rows held by another thread, as the poll thread holds them while it updates them: from
// construction, once the thread has them, until release() or destruction.
class RowsHeldElsewhere {
public:
    explicit RowsHeldElsewhere(CSortedRowCache& rows);
    ~RowsHeldElsewhere();
    void release();

private:
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_release{false};
    std::thread m_thread;
};

template <typename View>
class ListViewShow : public ListsShow {
public:
    View& open()
    {
        view = std::make_unique<View>(&doc, &host);
        view->resize(host.size());
        host.show();
        view->show();
        view->onInitialUpdate();
        uitest::pumpPosted();
        return *view;
    }
    decltype(auto) list() { return view->list(); }
    std::vector<std::string> names() { return columnTexts(view->list(), 0); }
    int rowOf(const std::string& name) { return rowShowing(view->list(), name); }

    std::unique_ptr<View> view;
};

inline std::vector<std::string> columnTexts(ui::CCustomListCtrl& list, int column)
{
    std::vector<std::string> shown;
    for (int row = 0; row < list.getItemCount(); ++row)
        shown.push_back(list.getItemText(row, column));
    return shown;
}

inline RowsHeldElsewhere::RowsHeldElsewhere(CSortedRowCache& rows)
    : m_thread([this, &rows] {
          rows.lock();
          m_held = true;
          while (!m_release)
              std::this_thread::yield();
          rows.unlock();
      })
{
    while (!m_held)
        std::this_thread::yield();
}

inline RowsHeldElsewhere::~RowsHeldElsewhere() { release(); }

inline void RowsHeldElsewhere::release()
{
    m_release = true;
    if (m_thread.joinable())
        m_thread.join();
}

inline int rowShowing(ui::CCustomListCtrl& list, const std::string& text)
{
    const std::vector<std::string> shown = columnTexts(list, 0);
    const auto found = std::find(shown.begin(), shown.end(), text);
    return found != shown.end() ? static_cast<int>(found - shown.begin()) : -1;
}

} // namespace liststest
