#pragma once
// The base of the tool bars: a strip of controls laid out by a dialog template, hosted by the
// frame (in a tool bar of its own, docked or floating). It draws etched separators between
// pairs of controls and, docked, a gripper and an etched border; each control's tool tip is the
// string-table entry of its control id; a click of one of its buttons is that button's command,
// handed to the command handler the frame installs.
//
// Once made, the bar posts itself WM_USER_BAR_INIT; initBar runs on it, once, after the frame
// has placed the bar, so a derived bar sets its buttons up there.
#include <functional>
#include <utility>
#include <vector>

#include <QWidget>

#include "ui/platform/DialogTemplate.h"
#include "ui/platform/Wnd.h"

class QAbstractButton;
class QToolBar;

namespace ui {

class CCustomDialogBar : public QWidget, public Wnd {
public:
    // Builds the template's controls; a factory may make a control's widget (the bars make
    // their buttons CHoverToggleButtons that way).
    CCustomDialogBar(unsigned templateId, QWidget* parent = nullptr, const ControlFactory& factory = {});

    DialogControls& controls() { return m_controls; }
    QWidget* getDlgItem(unsigned id) const { return m_controls.item(id); }

    // Where the bar's button clicks go (the frame routes them as commands).
    void setCommandHandler(std::function<void(unsigned id)> handler) { m_commandHandler = std::move(handler); }
    // A button placed after construction is connected to the command handler here.
    void connectButton(QAbstractButton& button, unsigned id);

    // An etched line between two controls, drawn in the gap between them.
    void addSeparator(unsigned leftId, unsigned rightId) { m_separators.emplace_back(leftId, rightId); }
    void setGripper(bool on) { m_gripper = on; }
    bool isInitialised() const { return m_initialised; }

    // Shows or hides the bar, together with the tool bar that hosts it (so a floating bar's
    // window goes as well); showing relays the frame's layout.
    void showBar(bool show);
    bool isFloating() const;

    LRESULT onMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;

protected:
    // The derived bar's first-time set-up; runs once.
    virtual void initBar() {}
    void paintEvent(QPaintEvent* event) override;

private:
    QToolBar* hostBar() const;
    void enableToolTips();

    DialogControls m_controls;
    std::vector<std::pair<unsigned, unsigned>> m_separators;
    std::function<void(unsigned)> m_commandHandler;
    bool m_gripper = true;
    bool m_initialised = false;
};

} // namespace ui
