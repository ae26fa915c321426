#pragma once
// Replacing the main view of a frame window: the old view ends while it is whole (its
// WM_DESTROY runs at once, so it unsubscribes and saves its settings before the new view
// exists), and is deleted once control is back in the event loop, so a view may ask for the
// switch from inside one of its own handlers. The new view gets its initial update before it is
// shown; the frame is then told to lay itself out (WM_SIZE posted with 0, 0).
#include <functional>

#include "ui/platform/Wnd.h"

class QMainWindow;
class QWidget;

namespace ui {

class CView;

using ViewFactory = std::function<CView*(QWidget* parent)>;

// Returns the new view, or null when the factory made none (the frame is then without a view).
CView* switchMainView(QMainWindow& frame, WndHandle frameHandle, const ViewFactory& createView);

} // namespace ui
