#pragma once
// A list control shown inside a window that records what the list tells its parent, and the
// mouse input the list tests drive it with (real Qt events on the row area).
#include <memory>
#include <string>
#include <vector>

#include <QPoint>

#include "tests/ui/support/RecordingWnd.h"
#include "ui/toolkit/CCustomListCtrl.h"

namespace uitest {

// Fills a list with columns of the given headings (each 80 wide) and rows of texts; the item
// data of each row is its original index.
void fillList(ui::CCustomListCtrl& list, const std::vector<std::string>& headings,
              const std::vector<std::vector<std::string>>& rows);

// The middle of a cell, in row-area coordinates.
QPoint cellCentre(const ui::CCustomListCtrl& list, int row, int column);

// Mouse input on the row area.
void pressAt(ui::CCustomListCtrl& list, Qt::MouseButton button, QPoint point,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void releaseAt(ui::CCustomListCtrl& list, Qt::MouseButton button, QPoint point);
void clickAt(ui::CCustomListCtrl& list, Qt::MouseButton button, QPoint point,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A move with the left button held, as during a drag.
void dragMoveTo(ui::CCustomListCtrl& list, QPoint point);

// Shows the window and waits (bounded) until it is active.
void activate(QWidget& window);

// A parent window of a fixed size holding one list; shown and active, so that the list can
// take the focus.
template <typename List>
struct ListHost {
    template <typename... Args>
    explicit ListHost(Args&&... args) : list(new List(std::forward<Args>(args)..., &window))
    {
        window.resize(420, 240);
        list->setGeometry(0, 0, 420, 240);
        window.show();
        activate(window);
        list->setFocus();
    }
    RecordingWnd window;
    List* list;  // owned by the window
};

} // namespace uitest
