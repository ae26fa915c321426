#include "app/BlockingCall.h"

#include <thread>

#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include "app/CMessageDlg.h"
#include "app/WaitCursor.h"

void runOffUiThread(QWidget* owner, CMessageDlg* waitWindow, const std::string& waitText,
                    const std::function<void()>& call)
{
    CWaitCursor waitCursor;
    const QPointer<QWidget> blocked(owner);
    const bool wasEnabled = blocked && blocked->isEnabled();
    if (blocked)
        blocked->setEnabled(false);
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
    if (blocked && wasEnabled)
        blocked->setEnabled(true);
    if (failure)
        std::rethrow_exception(failure);
}
