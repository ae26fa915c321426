#pragma once
// A button drawn from bitmaps of the bitmap pool (skin ids, or program bitmaps above 0x7FFF):
// one for normal, pressed, disabled and disabled-pressed, the disabled ones falling back to
// their enabled counterparts when not given (-1).
#include <array>

#include <QAbstractButton>

#include "ui/platform/Rect.h"

namespace ui {

class CCustomButton : public QAbstractButton {
public:
    explicit CCustomButton(QWidget* parent = nullptr);

    // Places the button with its control id and its two bitmaps (a negative pressed id takes
    // the normal one) and shows it.
    virtual bool create(const Rect& rect, unsigned controlId, int normalId, int pressedId);
    virtual void enable(bool on);
    // Resizes the button to the largest of its bitmaps; nothing when none of them exists.
    void sizeToBitmaps();

    unsigned controlId() const { return m_controlId; }
    // The bitmap drawn in the present state.
    int currentBitmapId() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum Face { Normal, Pressed, Disabled, DisabledPressed };

    std::array<int, 4> m_bitmapIds{-1, -1, -1, -1};
    bool m_enabled = true;
    unsigned m_controlId = 0;
};

} // namespace ui
