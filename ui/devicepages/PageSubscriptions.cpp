/*
 * Remembers a subscriber only when the document accepted it, so that release undoes exactly what
 * was granted.
 */
#include "ui/devicepages/PageSubscriptions.h"

#include "document/INetworkSession.h"
#include "document/TarnixDoc.h"

void CPageSubscriptions::toPoll(CTarnixDoc& document, IPollSubscriber& subscriber)
{
    if (document.getPollEngine().subscribe(&subscriber))
        m_pollSubscriber = &subscriber;
}

void CPageSubscriptions::toChanges(CTarnixDoc& document, IUcaChangeNotify& listener, const tagPROP_ADDR_BF& address)
{
    if (document.getFacade().network().subscribe(&listener, address))
        m_changeListener = &listener;
}

void CPageSubscriptions::release(CTarnixDoc* document)
{
    if (document) {
        if (m_pollSubscriber)
            document->getPollEngine().unsubscribe(m_pollSubscriber);
        if (m_changeListener)
            document->getFacade().network().unsubscribeAll(m_changeListener);
    }
    // Cleared even without a document, so a second release does nothing and the object can
    // subscribe again.
    m_pollSubscriber = nullptr;
    m_changeListener = nullptr;
}
