#include "app/BlockingCall.h"

#include <thread>

#include <QEventLoop>
#include <QWidget>

#include "app/CMessageDlg.h"
#include "app/WaitCursor.h"
#include "app/WindowBlock.h"

void runOffUiThread(QWidget* owner, CMessageDlg* waitWindow, const std::string& waitText,
                    const std::function<void()>& call)
{
    CWaitCursor waitCursor;
    const CWindowBlock block(owner);
    if (waitWindow) {
        waitWindow->setText(waitText);
        waitWindow->showNow(true);
    }

    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued to the loop's thread, so a call that ends before the loop runs still ends it.
        // By name: Qt carries the call, and the results pass over by the join below.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();

    if (waitWindow)
        waitWindow->showNow(false);
    if (failure)
        std::rethrow_exception(failure);
}
