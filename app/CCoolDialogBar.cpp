/*
 * Hosts one child widget in a dock and draws the dock's title strip by hand. TitleStrip asks the
 * bar through isHorizontal() which way to lay itself out, and painting and hit testing share
 * closeBox() and floatBox(), so the drawn boxes and the clickable ones stay the same. Presses go
 * back to the bar as closeByBox() or toggleDocking(), or on to the dock widget for dragging. When
 * the dock area changes, onLocationChanged() turns the strip and has its size asked for again.
 */
#include "app/CCoolDialogBar.h"

#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "document/TarnixDoc.h"
#include "ui/platform/MessageQueue.h"

namespace {

// The bar's title strip: gripper lines, the title, the close and float boxes.
class TitleStrip : public QWidget {
public:
    explicit TitleStrip(CCoolDialogBar& bar) : QWidget(&bar), m_bar(bar) {}

    // A bar docked at the top or bottom gets a column 20 pixels wide at its left; otherwise the
    // strip is a row 20 pixels high. The 60 is the least length along the strip, because
    // minimumSizeHint() returns the same size.
    QSize sizeHint() const override
    {
        return m_bar.isHorizontal() ? QSize(CCoolDialogBar::GRIPPER_WIDTH, 60) : QSize(60, CCoolDialogBar::GRIPPER_WIDTH);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

    QRect closeBox() const
    {
        return m_bar.isHorizontal() ? QRect(QPoint(7, 10), QPoint(18, 21)) : QRect(QPoint(width() - 21, 7), QPoint(width() - 11, 17));
    }
    // One box further along the strip: the shift of 13 exceeds the box size of 12 or 11 pixels, so
    // the two never overlap and a press hits at most one.
    QRect floatBox() const
    {
        return m_bar.isHorizontal() ? closeBox().translated(0, 13) : closeBox().translated(-13, 0);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().button());
        painter.setPen(palette().buttonText().color());
        QFont font("Tahoma");
        font.setPixelSize(13);
        painter.setFont(font);
        const QString title = m_bar.windowTitle();
        const int titleLength = painter.fontMetrics().horizontalAdvance(title);
        if (m_bar.isHorizontal()) {
            // The rotation is undone before the grip and the boxes are drawn, as they use plain
            // strip coordinates. In a strip 200 high with a title 60 long, the text runs up from y
            // 190 to 130 and the grip ends at 126.
            painter.save();
            painter.translate(4 + painter.fontMetrics().ascent(), height() - 10);
            painter.rotate(-90);
            painter.drawText(0, 0, title);
            painter.restore();
            drawGrip(painter, QRect(QPoint(6, 38), QPoint(12, height() - titleLength - 14)), Qt::Vertical);
        } else {
            painter.drawText(7, 4 + painter.fontMetrics().ascent(), title);
            drawGrip(painter, QRect(QPoint(titleLength + 10, 7), QPoint(width() - 38, 13)), Qt::Horizontal);
        }
        drawBox(painter, closeBox(), QStyle::SP_TitleBarCloseButton);
        drawBox(painter, floatBox(), QStyle::SP_TitleBarMaxButton);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint point = event->position().toPoint();
        if (closeBox().contains(point)) {
            m_bar.closeByBox();
            return;
        }
        if (floatBox().contains(point)) {
            m_bar.toggleDocking();
            return;
        }
        // The rest of the strip drags the bar (the dock widget's own title handling).
        event->ignore();
    }

    // The first press on a box has already acted, so the double click is ignored there; otherwise
    // the float box would toggle twice. The event stays accepted, which keeps the dock widget's
    // own double-click handling from toggling again.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (!closeBox().contains(event->position().toPoint()) && !floatBox().contains(event->position().toPoint()))
            m_bar.toggleDocking();
    }

private:
    // Two raised lines, 3 pixels wide and 4 apart, when there is room for them.
    void drawGrip(QPainter& painter, const QRect& area, Qt::Orientation orientation)
    {
        // A long title can push the start of the area past its end: in a row 60 wide with a title
        // of 40 it runs from 50 to 22, a width of -27, and nothing is drawn.
        if ((orientation == Qt::Vertical ? area.height() : area.width()) <= 1) return;
        for (int line = 0; line < 2; ++line) {
            const QRect grip = orientation == Qt::Vertical ? QRect(area.left() + line * 4, area.top(), 3, area.height())
                                                           : QRect(area.left(), area.top() + line * 4, area.width(), 3);
            painter.setPen(palette().light().color());
            painter.drawLine(grip.topLeft(), orientation == Qt::Vertical ? grip.bottomLeft() : grip.topRight());
            painter.setPen(palette().dark().color());
            painter.drawLine(orientation == Qt::Vertical ? grip.topRight() : grip.bottomLeft(), grip.bottomRight());
        }
    }

    void drawBox(QPainter& painter, const QRect& box, QStyle::StandardPixmap kind)
    {
        style()->standardIcon(kind, nullptr, this).paint(&painter, box);
    }

    CCoolDialogBar& m_bar;
};

} // namespace

CCoolDialogBar::CCoolDialogBar(QMainWindow* frame, CTarnixDoc* document)
    : QDockWidget(frame), ui::Wnd(this), m_frame(frame), m_document(document)
{
    // QMainWindow's saveState() and restoreState() recognise a dock by its object name, so a new
    // name would not match a saved layout.
    setObjectName("TreeBar");
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setTitleBarWidget(new TitleStrip(*this));
    connect(this, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) { onLocationChanged(area); });
}

bool CCoolDialogBar::create(QWidget* child, const QString& title)
{
    if (!child) return false;
    setWindowTitle(title);
    // Read before setWidget(), after which the dock's layout governs the child's size. A child of
    // 200 x 300 gives 200 x 300 floating, 200 x 309 horizontal and 209 x 300 vertical.
    const QSize size = child->size();
    m_sizeFloat = size;
    m_sizeHorz = QSize(size.width(), size.height() + 9);
    m_sizeVert = QSize(size.width() + 9, size.height());
    child->setMinimumSize(MIN_SIZE, MIN_SIZE);
    setWidget(child);
    resize(m_sizeVert);
    return true;
}

// Also false for a floating bar and without a frame, so the strip then lies across the top. The
// cast is needed because dockWidgetArea() takes a non-const pointer.
bool CCoolDialogBar::isHorizontal() const
{
    if (isFloating() || !m_frame) return false;
    const Qt::DockWidgetArea area = m_frame->dockWidgetArea(const_cast<CCoolDialogBar*>(this));
    return area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
}

void CCoolDialogBar::closeByBox()
{
    if (isFloating()) return;  // the floating window's own frame closes a floating bar
    // Taken before hide(), after which isVisible() is false. The document is told only of a real
    // change, while the frame gets its message either way, provided it is also a ui::Wnd.
    const bool wasVisible = isVisible();
    hide();
    if (wasVisible && m_document) m_document->setTreeViewShown(false);
    if (auto* frame = dynamic_cast<ui::Wnd*>(m_frame))
        ui::postMessage(frame->handle(), ui::WM_USER_BAR_CLOSED, handle(), 0);
}

void CCoolDialogBar::toggleDocking()
{
    setFloating(!isFloating());
}

void CCoolDialogBar::onLocationChanged(Qt::DockWidgetArea)
{
    // Docked at the top or bottom the title strip stands at the left.
    setFeatures(isHorizontal() ? features() | QDockWidget::DockWidgetVerticalTitleBar
                               : features() & ~QDockWidget::DockWidgetVerticalTitleBar);
    // The strip's size hint depends on the dock area, so the layout must ask for it again.
    if (QWidget* strip = titleBarWidget()) strip->updateGeometry();
}
