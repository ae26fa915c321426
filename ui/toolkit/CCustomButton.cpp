/*
 * Draws a button as one pool bitmap, picked afresh at every paint from the pressed, checked and
 * enabled state. The four ids in m_bitmapIds tie the methods together: create fills the first two,
 * sizeToBitmaps measures them and currentBitmapId chooses among them.
 */
#include "ui/toolkit/CCustomButton.h"

#include <algorithm>

#include "ui/platform/Dc.h"
#include "ui/toolkit/CBitmapPool.h"

namespace ui {

CCustomButton::CCustomButton(QWidget* parent) : QAbstractButton(parent) {}

bool CCustomButton::create(const Rect& rect, unsigned controlId, int normalId, int pressedId)
{
    m_bitmapIds[Normal] = normalId;
    m_bitmapIds[Pressed] = pressedId < 0 ? normalId : pressedId;
    m_controlId = controlId;
    setText({});
    setGeometry(rect.toQRect());
    show();
    return true;
}

void CCustomButton::enable(bool on)
{
    m_enabled = on;
    setEnabled(on);
}

void CCustomButton::sizeToBitmaps()
{
    int width = 0;
    int height = 0;
    bool found = false;
    for (const int id : m_bitmapIds) {
        Rect area;
        if (id < 0 || getBitmapPool()->getBitmap(id, &area).isNull())
            continue;
        found = true;
        width = std::max(width, area.width());
        height = std::max(height, area.height());
    }
    // A button with no existing bitmap keeps its size instead of shrinking to 0 by 0.
    if (found)
        resize(width, height);
}

int CCustomButton::currentBitmapId() const
{
    // With ids 10, 11, -1, -1 a disabled button draws 10, or 11 while it is down or checked.
    const auto orFallback = [this](Face face, Face fallback) {
        return m_bitmapIds[face] < 0 ? m_bitmapIds[fallback] : m_bitmapIds[face];
    };
    if (isDown() || isChecked())
        return m_enabled ? m_bitmapIds[Pressed] : orFallback(DisabledPressed, Pressed);
    return m_enabled ? m_bitmapIds[Normal] : orFallback(Disabled, Normal);
}

void CCustomButton::paintEvent(QPaintEvent*)
{
    const int id = currentBitmapId();
    if (id < 0)
        return;
    // The area locates the picture within the returned image, so copying starts at its corner.
    Rect area;
    const QImage bitmap = getBitmapPool()->getBitmap(id, &area);
    if (bitmap.isNull())
        return;
    Dc dc(this);
    dc.bitBlt(0, 0, width(), height(), bitmap, area.left, area.top);
}

} // namespace ui
