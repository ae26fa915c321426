/*
 * Draws a column of latching buttons beside a meter pane and carries its two hide flags between
 * profile, buttons and pane. The buttons must be created before the pane is linked, because
 * linking sets them from the profile and hands their states to the pane. A click, a state change
 * of the document and the destruction of the window then each bring buttons, pane and profile back
 * in line. Painting and mouse input share the scroll offset, so that a click meets the button
 * drawn under it.
 */
#include "ui/views/CMeterHeader.h"

#include <cstdio>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "document/TarnixDoc.h"
#include "ui/platform/Dc.h"
#include "ui/platform/Profile.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CButtonIndicatorBlock.h"
#include "ui/views/CMeterPane.h"

namespace ui {

namespace {
constexpr int kPaneColour = 1000;  // "CtrlModeBckndCol"
}

CMeterHeader::CMeterHeader(unsigned templateId, CDocumentBase* document, QWidget* parent, int background,
                           std::vector<Button> buttons, int hideSoloId, int hideMuteId, ProfileKeys keys)
    : CFormView(templateId, document, parent),
      CIndicatorBlock(true),
      m_backgroundId(background),
      m_buttons(std::move(buttons)),
      m_hideSoloId(hideSoloId),
      m_hideMuteId(hideMuteId),
      m_keys(keys)
{
    // paintEvent covers the whole widget from an image, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CTarnixDoc* CMeterHeader::getTarnixDoc() const { return dynamic_cast<CTarnixDoc*>(getDocument()); }

bool CMeterHeader::createButtons()
{
    // A second call changes nothing. A call that failed on the background leaves m_created false,
    // so it can be tried again.
    if (m_created)
        return true;
    if (!setBackground(m_backgroundId, -1))
        return false;
    for (const Button& button : m_buttons) {
        auto* item = new CButtonIndicatorBlock(this);
        item->setLatching(true);
        item->setFaces(button.off, button.on, -1, -1);
        addItem(button.id, item);
    }
    m_created = true;
    CTarnixDoc* document = getTarnixDoc();
    m_operationsLocked = document && document->isOperationsLocked();
    for (int id : {m_hideSoloId, m_hideMuteId})
        if (CIndicatorItem* item = getItem(id))
            item->setOn(m_operationsLocked);
    return true;
}

// A format "Hide%d" with view number 3 gives "Hide3"; a format without "%d" ignores the number.
// Names longer than 63 characters are cut.
std::string CMeterHeader::entry(const char* format) const
{
    char text[64];
    std::snprintf(text, sizeof text, format, m_viewNumber);
    return text;
}

bool CMeterHeader::itemOn(int id) const
{
    const CIndicatorItem* item = getItem(id);
    return item && item->isOn();
}

bool CMeterHeader::isHideSoloOn() const { return itemOn(m_hideSoloId); }
bool CMeterHeader::isHideMuteOn() const { return itemOn(m_hideMuteId); }

// Any id other than the hide solo one reads the hide mute entry. A missing entry counts as not
// hidden.
bool CMeterHeader::storedHideFlag(int id) const
{
    const char* format = id == m_hideSoloId ? m_keys.hideSolo : m_keys.hideMute;
    return Profile::getInt(m_keys.section, entry(format).c_str(), 0) != 0;
}

void CMeterHeader::writeHideFlags()
{
    // Flags lit by the operations lock are the lock's, not the user's choice: they are not kept.
    if (m_operationsLocked)
        return;
    Profile::writeInt(m_keys.section, entry(m_keys.hideSolo).c_str(), isHideSoloOn() ? 1 : 0);
    Profile::writeInt(m_keys.section, entry(m_keys.hideMute).c_str(), isHideMuteOn() ? 1 : 0);
}

void CMeterHeader::linkMeterPane(CMeterPane* pane)
{
    // Set before the flags are loaded, because loading passes them straight on to the pane.
    m_pane = pane;
    loadHideFlags();
}

void CMeterHeader::applyHideFlags()
{
    if (!m_pane)
        return;
    m_pane->setHideSolo(isHideSoloOn(), true);
    m_pane->setHideMute(isHideMuteOn(), true);
}

void CMeterHeader::loadHideFlags()
{
    CTarnixDoc* document = getTarnixDoc();
    // The lock state is read afresh here, since writeHideFlags later relies on it to tell forced
    // flags from chosen ones.
    m_operationsLocked = document && document->isOperationsLocked();
    for (int id : {m_hideSoloId, m_hideMuteId})
        if (CIndicatorItem* item = getItem(id))
            item->setOn(m_operationsLocked || storedHideFlag(id));
    applyHideFlags();
    update();
}

void CMeterHeader::onHideClicked(int id, bool lit)
{
    // The item is used without a check when lit is false, so id must belong to a created button.
    CIndicatorItem* item = getItem(id);
    if (!lit) {
        CTarnixDoc* document = getTarnixDoc();
        if (document && !document->unlockOperations(true)) {
            // Puts the button back to lit when unlocking is refused; pane and profile keep their
            // state.
            item->setOn(true);
            return;
        }
        // Unlocking told every view, this header included, which took the stored flags.
        item->setOn(false);
        // Read again after unlocking, or writeHideFlags would still take the flags for the lock's
        // and not store the click.
        m_operationsLocked = document && document->isOperationsLocked();
    }
    applyHideFlags();
    writeHideFlags();
}

void CMeterHeader::setScrollOffset(int offset)
{
    // The pane reports its offset on every paint; without this test each one would repaint the
    // header too.
    if (offset == m_scrollOffset)
        return;
    m_scrollOffset = offset;
    update();
}

void CMeterHeader::onViewChange(IView*, int kind, const tagPROP_ADDR_BF&)
{
    if (kind == E_STATE_CHANGED && m_created)
        loadHideFlags();
}

LRESULT CMeterHeader::onMessage(unsigned message, WPARAM wParam, LPARAM lParam)
{
    // Without buttons both flags would read as off and overwrite the stored ones, hence the test
    // of m_created.
    if (message == WM_DESTROY && m_created)
        writeHideFlags();
    return CFormView::onMessage(message, wParam, lParam);
}

void CMeterHeader::paintEvent(QPaintEvent*)
{
    // Everything is drawn into an image first and shown in one step, which avoids flicker.
    QImage memory(size(), QImage::Format_RGB32);
    {
        Dc dc(&memory);
        draw(dc, 0, m_scrollOffset);
        // The offset is 0 or negative. A block with bottom 300 at offset -50 ends at 250, and the
        // pane colour fills the rest; a block scrolled out altogether gives a negative bottom,
        // which is raised to 0.
        const int bottom = getRect().bottom + m_scrollOffset;
        if (bottom < height())
            dc.fillSolidRect(Rect{0, std::max(0, bottom), width(), height()},
                             getBitmapPool()->getColor(kPaneColour));
        const int right = getRect().right;
        if (right < width())
            dc.fillSolidRect(Rect{right, 0, width(), height()}, getBitmapPool()->getColor(kPaneColour));
    }
    QPainter(this).drawImage(0, 0, memory);
}

void CMeterHeader::mousePressEvent(QMouseEvent* event)
{
    // Takes the scroll back out: at offset -50, a click at y 10 lies at y 60 in the block.
    const QPoint point = event->position().toPoint() - QPoint(0, m_scrollOffset);
    // Every button other than the left one is handled as a right click.
    if (event->button() == Qt::LeftButton ? onLButtonDown(0, point) : onRButtonDown(0, point))
        update();
    else
        CFormView::mousePressEvent(event);
}

void CMeterHeader::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint() - QPoint(0, m_scrollOffset);
    if (event->button() == Qt::LeftButton ? onLButtonUp(0, point) : onRButtonUp(0, point))
        update();
    else
        CFormView::mouseReleaseEvent(event);
}

void CMeterHeader::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint() - QPoint(0, m_scrollOffset);
    if (event->button() == Qt::LeftButton && onLButtonDblClk(0, point))
        update();
    else
        CFormView::mouseDoubleClickEvent(event);
}

} // namespace ui
