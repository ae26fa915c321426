#include "ui/platform/ViewSwitch.h"

#include <QMainWindow>

#include "ui/platform/CView.h"
#include "ui/platform/MessageQueue.h"

namespace ui {

CView* switchMainView(QMainWindow& frame, WndHandle frameHandle, const ViewFactory& createView)
{
    // Taken out of the frame first: setting a new central widget would delete it at once.
    if (QWidget* old = frame.takeCentralWidget()) {
        if (auto* oldWindow = dynamic_cast<Wnd*>(old))
            oldWindow->destroyWindow();
        old->deleteLater();
    }
    CView* view = createView ? createView(&frame) : nullptr;
    if (!view)
        return nullptr;
    view->onInitialUpdate();
    frame.setCentralWidget(view);
    view->show();
    postMessage(frameHandle, WM_SIZE, 0, 0);
    return view;
}

} // namespace ui
