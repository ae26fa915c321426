#pragma once
// The program's QApplication: no exception ever crosses Qt's event loop. An exception that
// escapes an event handler is caught where Qt delivers the event and handed to the exception
// handler; the loop then goes on (the handler may end it).
#include <exception>
#include <functional>

#include <QApplication>

namespace ui {

class Application : public QApplication {
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(std::exception_ptr)>;

    Application(int& argc, char** argv);

    // The default handler logs the exception's text.
    void setExceptionHandler(ExceptionHandler handler);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    ExceptionHandler m_handler;
    bool m_handling = false;
};

} // namespace ui
