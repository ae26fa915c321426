/*
 * Stops a running poll engine for the lifetime of a scope object and starts it again in the
 * destructor.
 */
#include "ui/devicepages/PollPause.h"

#include "document/TarnixDoc.h"

namespace {

bool isPolling(CTarnixDoc* document)
{
    // A null document or another engine type counts as not polling, so neither stop nor start is
    // called.
    const auto* engine = document ? dynamic_cast<CPollEngine*>(&document->getPollEngine()) : nullptr;
    return engine && engine->isRunning();
}

} // namespace

CPollPause::CPollPause(CTarnixDoc* document) : m_pDocument(document), m_bWasRunning(isPolling(document))
{
    if (m_bWasRunning)
        m_pDocument->getPollEngine().stop();
}

CPollPause::~CPollPause()
{
    if (m_bWasRunning)
        m_pDocument->getPollEngine().start();
}
