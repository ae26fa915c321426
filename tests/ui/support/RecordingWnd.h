#pragma once
// A window that records every message it receives, with an optional action run inside its
// message procedure (to post, send, throw or destroy from there).
#include <functional>
#include <vector>

#include <QWidget>

#include "ui/platform/Wnd.h"

namespace uitest {

struct ReceivedMessage {
    unsigned message;
    ui::WPARAM wParam;
    ui::LPARAM lParam;
    bool operator==(const ReceivedMessage&) const = default;
};

class RecordingWnd : public QWidget, public ui::Wnd {
public:
    explicit RecordingWnd(QWidget* parent = nullptr);
    ~RecordingWnd() override;

    ui::LRESULT onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;

    std::vector<ReceivedMessage> received;
    std::function<void(unsigned message, ui::WPARAM, ui::LPARAM)> onReceive;
    ui::LRESULT result = 0;

    // The messages of one number, in arrival order.
    std::vector<ReceivedMessage> receivedOf(unsigned message) const;
};

// Pumps the event loop until the condition holds or the time runs out (bounded); true when it
// held.
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 2000);
// Delivers everything posted so far.
void pumpPosted();

} // namespace uitest
