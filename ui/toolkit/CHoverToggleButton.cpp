/*
 * Keeps the button's on state and hover flag and paints from both. Presses and setPressed change
 * m_state, mouse moves set m_hovering, and the pool's timer message, arriving through onMessage,
 * clears it again. paintEvent then takes the edge, the picture and its offset from these fields,
 * so a state change needs only a repaint to show.
 */
#include "ui/toolkit/CHoverToggleButton.h"

#include <QCursor>
#include <QMouseEvent>

#include "ui/platform/CTimerPool.h"
#include "ui/platform/Dc.h"
#include "ui/toolkit/CBitmapPool.h"

namespace ui {
namespace {

constexpr unsigned kProgramBitmapBase = 0x8000;
constexpr COLORREF kTransparent = RGB(255, 0, 255);

} // namespace

CHoverToggleButton::CHoverToggleButton(unsigned controlId, QWidget* parent)
    : QAbstractButton(parent), Wnd(this), m_controlId(controlId)
{
    // Without tracking, Qt sends moves only while a button is held, and hovering would never
    // start.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    if (CTimerPool* pool = getTimerPool())
        m_poolTimer = pool->addTimer(handle(), kHoverTimerId, kHoverTimerMs);
    update();
}

CHoverToggleButton::~CHoverToggleButton()
{
    // The pool is fetched again and may be gone by now; an id of 0 means no timer was registered.
    if (CTimerPool* pool = getTimerPool(); pool && m_poolTimer != 0)
        pool->removeTimer(handle(), m_poolTimer);
}

void CHoverToggleButton::setBitmapIds(unsigned normal, unsigned pressed, unsigned disabled, unsigned fourth)
{
    m_bitmapIds = {normal, pressed, disabled, fourth};
    update();
}

void CHoverToggleButton::setPressed(bool on)
{
    // The bars set every button on each change of view: painted at once, each would paint the
    // window's pending areas with it (a new view's lists before their rows are in).
    m_state = on ? 1 : 0;
    update();
}

void CHoverToggleButton::enable(bool on)
{
    m_enabled = on;
    setEnabled(on);
    update();
}

// Disabled wins over pressed. With ids 10, 11, 0, 0 a disabled button finds 0 and falls back to
// 10.
unsigned CHoverToggleButton::currentBitmapId() const
{
    unsigned id = m_bitmapIds[0];
    if (!m_enabled)
        id = m_bitmapIds[2];
    else if (isPressed())
        id = m_bitmapIds[1];
    return id != 0 ? id : m_bitmapIds[0];
}

LRESULT CHoverToggleButton::onMessage(unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_TIMER || wParam != kHoverTimerId)
        return Wnd::onMessage(message, wParam, lParam);
    // The cursor is polled, so the end of hovering needs no mouse event; while not hovering a tick
    // costs one test.
    if (m_hovering && !rect().contains(mapFromGlobal(QCursor::pos()))) {
        m_hovering = false;
        update();
    }
    return 0;
}

void CHoverToggleButton::mouseMoveEvent(QMouseEvent* event)
{
    if (m_enabled && !m_hovering && !isPressed() && rect().contains(event->position().toPoint())) {
        m_hovering = true;
        update();
    }
    QAbstractButton::mouseMoveEvent(event);
}

void CHoverToggleButton::mousePressEvent(QMouseEvent* event)
{
    if (!m_enabled || event->button() != Qt::LeftButton)
        return;
    // Toggled before the base class handles the press, so slots of its pressed() signal already
    // see the new state.
    toggle();
    QAbstractButton::mousePressEvent(event);
}

void CHoverToggleButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_enabled || event->button() != Qt::LeftButton)
        return;
    if (isDown() && !rect().contains(event->position().toPoint()))
        toggle();
    QAbstractButton::mouseReleaseEvent(event);
}

void CHoverToggleButton::toggle()
{
    // The initial -1 counts as off, so a first toggle gives 1.
    m_state = isPressed() ? 0 : 1;
    repaint();
}

void CHoverToggleButton::paintEvent(QPaintEvent*)
{
    Dc dc(this);
    Rect area = Rect::fromQRect(rect());
    if (isPressed()) {
        dc.drawEdge(area, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
    } else if (m_hovering) {
        Rect raised{area.left - 1, area.top - 1, area.right + 1, area.bottom};
        dc.drawEdge(raised, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
    const unsigned id = currentBitmapId();
    if (id == 0)
        return;
    // Resource id 0x112 becomes 0x8112, while 0x8112 passes unchanged.
    const int poolId = static_cast<int>(id >= kProgramBitmapBase ? id : id + kProgramBitmapBase);
    const QImage face = getBitmapPool()->getBitmap(poolId, nullptr);
    if (face.isNull())
        return;
    // The picture shifts one pixel right and down while on, moving with the sunken edge.
    const int offset = isPressed() ? 3 : 2;
    CBitmapPool::makeMaskedBitmap(dc, offset, offset, face.width(), face.height(), face, 0, 0, kTransparent);
}

} // namespace ui
