#pragma once
// The timers of one window: Qt's timers mapped to the window's own timer ids, each firing as
// WM_TIMER into the window's message procedure.
#include <map>

#include <QObject>

namespace ui {

class Wnd;

class WndTimers : public QObject {
    Q_OBJECT
public:
    WndTimers(Wnd& owner, QObject* parent);

    unsigned start(unsigned id, unsigned intervalMs);
    bool stop(unsigned id);
    void stopAll();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    Wnd& m_owner;
    std::map<unsigned, int> m_qtTimerOfId;
};

} // namespace ui
