/*
 * Stops a running poll engine on construction and starts it again on destruction; a null document
 * makes both do nothing.
 */
#include "document/PollPause.h"

#include "document/TarnixDoc.h"

CPollPause::CPollPause(CTarnixDoc* document)
    : m_pDocument(document), m_bWasRunning(document && document->getPollEngine().isRunning())
{
    if (m_bWasRunning)
        m_pDocument->getPollEngine().stop();
}

CPollPause::~CPollPause()
{
    if (m_bWasRunning)
        m_pDocument->getPollEngine().start();
}
