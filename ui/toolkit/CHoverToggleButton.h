#pragma once
// The tool bars' toggle button: a flat picture that rises while the mouse is over it and sinks
// while it is on. It toggles when pressed; releasing the button outside it takes the toggle
// back (the click is cancelled). The end of hovering is noticed on a 100 ms tick of the timer
// pool, as the mouse may leave without the button hearing of it.
//
// The pictures are program bitmaps named by resource id; an id above 0x7FFF is taken as the
// bitmap pool's id of that program bitmap (resource id + 0x8000), so both forms work.
#include <array>

#include <QAbstractButton>

#include "ui/platform/Wnd.h"

namespace ui {

class CHoverToggleButton : public QAbstractButton, public Wnd {
public:
    static constexpr unsigned kHoverTimerId = 5666;
    static constexpr int kHoverTimerMs = 100;

    // Takes over a control of its parent: registers its hover tick with the timer pool.
    explicit CHoverToggleButton(unsigned controlId, QWidget* parent = nullptr);
    ~CHoverToggleButton() override;

    unsigned controlId() const { return m_controlId; }

    // Normal, pressed, disabled and a fourth id (unused); 0 falls back to the normal picture.
    void setBitmapIds(unsigned normal, unsigned pressed, unsigned disabled, unsigned fourth);
    void setPressed(bool on);
    bool isPressed() const { return m_state == 1; }
    void enable(bool on);
    bool isHovering() const { return m_hovering; }

    // The resource id of the picture drawn in the present state.
    unsigned currentBitmapId() const;

    LRESULT onMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void toggle();

    std::array<unsigned, 4> m_bitmapIds{0, 0, 0, 0};
    bool m_hovering = false;
    bool m_enabled = true;
    int m_state = -1;  // 1: on; -1 until first set
    unsigned m_controlId;
    int m_poolTimer = 0;
};

} // namespace ui
