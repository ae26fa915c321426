#pragma once
// Holds the document's polling still for a scope, for the poll engine takes and drops subscribers
// only while stopped (a view or page subscribing, unsubscribing or rebuilding its rows), and lets
// it run again afterwards only when it was running before. Scopes nest: an inner pause finds the
// engine stopped and leaves it so. The main frame decides that polling runs (after a view switch,
// a change of mode or a synchronisation batch) and starts it; a pause never does on its own, and
// while the document synchronises its start starts nothing.
class CTarnixDoc;

class CPollPause {
public:
    explicit CPollPause(CTarnixDoc* document);
    ~CPollPause();
    CPollPause(const CPollPause&) = delete;
    CPollPause& operator=(const CPollPause&) = delete;

private:
    CTarnixDoc* m_pDocument;
    bool m_bWasRunning;
};
