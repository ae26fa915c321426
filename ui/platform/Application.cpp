#include "ui/platform/Application.h"

#include <QDebug>

namespace ui {

namespace {

void logException(std::exception_ptr exception)
{
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        qWarning("Unhandled exception in an event handler: %s", e.what());
    } catch (...) {
        qWarning("Unhandled exception of unknown type in an event handler");
    }
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv), m_handler(logException) {}

void Application::setExceptionHandler(ExceptionHandler handler)
{
    m_handler = handler ? std::move(handler) : ExceptionHandler(logException);
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The handler may show a question, whose own events come back here: an exception
        // thrown meanwhile is only logged, so a failing handler cannot recurse without end.
        if (m_handling) {
            logException(std::current_exception());
            return false;
        }
        m_handling = true;
        try {
            m_handler(std::current_exception());
        } catch (...) {
            logException(std::current_exception());
        }
        m_handling = false;
        return false;
    }
}

} // namespace ui
