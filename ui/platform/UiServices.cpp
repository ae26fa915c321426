/*
 * Keeps the installed services and the message box caption in function-local statics, created on
 * first use. While no services are installed, lookups fall back to the desktop implementation.
 */
#include "ui/platform/UiServices.h"

#include <QAction>
#include <QVariant>

#include "ui/platform/QtUiServices.h"

namespace ui {

namespace {

IUiServices*& installed()
{
    static IUiServices* services = nullptr;
    return services;
}

std::string& caption()
{
    static std::string text = "Volmara";
    return text;
}

} // namespace

IUiServices& uiServices()
{
    static QtUiServices desktop;
    IUiServices* services = installed();
    return services ? *services : desktop;
}

// Holds only a pointer, so the services must outlive the scope. Nested scopes must end in reverse
// order, as each puts back the pointer it found.
ScopedUiServices::ScopedUiServices(IUiServices& services) : m_previous(installed()) { installed() = &services; }
ScopedUiServices::~ScopedUiServices() { installed() = m_previous; }

void setMessageBoxCaption(const std::string& text) { caption() = text; }
const std::string& messageBoxCaption() { return caption(); }

unsigned commandIdOf(const QAction* action)
{
    if (!action)
        return 0;
    bool ok = false;
    // An action without data, or with data that is not a number, fails the conversion and gives 0.
    const unsigned id = action->data().toUInt(&ok);
    return ok ? id : 0;
}

} // namespace ui
