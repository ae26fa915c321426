#pragma once
// A small modeless window of text lines that keeps its screen position across runs (profile
// section "Log Window"). The window object is itself a lock, so that lines may be added from
// any thread; Enter and Escape never close it. The list fills the window at every size and wraps
// its lines at the window's width, so that a long line reads whole without scrolling sideways.
#include <string>
#include <vector>

#include "core/GenericMutex.h"
#include "ui/platform/CDialog.h"

class QListWidget;

class CLogWindow : public ui::CDialog, public CGenericMutex {
public:
    // A stored coordinate of this value means that no position was stored.
    static constexpr int NO_POSITION = -9999;

    explicit CLogWindow(QWidget* parent);

    // Appends a line; from another thread the line is handed to the window's own thread.
    void addLine(const std::string& line);

    ui::LRESULT onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;

protected:
    bool onInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;
    void onOK() override {}
    void onCancel() override {}

private:
    void showPendingLines();
    QListWidget* list() const;

    std::vector<std::string> m_pending;  // under the lock
};
