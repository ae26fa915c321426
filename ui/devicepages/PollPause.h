#pragma once
// Holds the document's polling still while detail pages are created or destroyed (the poll
// engine takes and drops subscribers only while stopped), and lets it run again afterwards
// when it was running before.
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
