#pragma once
// What a detail page has subscribed to on its document: the poll engine's live data and the
// model's change notifications. Whatever was taken is given back once, when the page's window
// goes or when it could not be made, so that no thread calls into a page that is gone.
#include "VorUzu/model/PropAddr.h"

class CTarnixDoc;
class IPollSubscriber;
class IUcaChangeNotify;

class CPageSubscriptions {
public:
    // Each is kept only when granted (the poll engine takes subscribers only while stopped).
    void toPoll(CTarnixDoc& document, IPollSubscriber& subscriber);
    // The changes at the address and below it.
    void toChanges(CTarnixDoc& document, IUcaChangeNotify& listener, const tagPROP_ADDR_BF& address);
    // Gives back what was taken; without a document there is nothing left to give it back to.
    void release(CTarnixDoc* document);

private:
    IPollSubscriber* m_pollSubscriber = nullptr;
    IUcaChangeNotify* m_changeListener = nullptr;
};
