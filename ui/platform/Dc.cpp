/*
 * Draws in the manner of a classic device context on top of a QPainter. m_state holds colours,
 * pen, brush, origin, clip and current position, and the drawing methods read it at each call.
 * Drawing coordinates are relative to the origin, while the clip is kept in device coordinates.
 * Plain fills, thin lines and edges go through fillPixels, which cuts rectangles to the clip by
 * arithmetic; clipPainter hands the clip to the painter once an operation can't be cut that way,
 * and later clip changes are then passed on too.
 */
#include "ui/platform/Dc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include <QFontMetrics>
#include <QPolygon>
#include <QRegion>
#include <QStringList>

#include "ui/platform/SysColors.h"

namespace ui {

namespace {

// On and off runs of the pen styles, in pixels, starting with a run that is drawn.
struct DashPattern {
    // Entries from count onwards are padding and are not read.
    std::array<int, 6> runs;
    int count;
};
// The index is the pen style, so the order must follow the style numbers from PS_SOLID to
// PS_DASHDOTDOT.
constexpr std::array<DashPattern, 5> kDashPatterns = {{
    {{1, 0, 0, 0, 0, 0}, 1},   // solid
    {{18, 6, 0, 0, 0, 0}, 2},  // dash
    {{3, 3, 0, 0, 0, 0}, 2},   // dot
    {{9, 6, 3, 6, 0, 0}, 4},   // dash dot
    {{9, 3, 3, 3, 3, 3}, 6},   // dash dot dot
}};

// Colours of one edge line: top-left, bottom-right.
struct EdgeColours {
    // These are indexes for GetSysColor, not colours; drawEdge looks them up at each call.
    int topLeft;
    int bottomRight;
};
// Outer and inner lines of raised and sunken edges, plain and soft.
constexpr EdgeColours kRaisedOuter{COLOR_3DLIGHT, COLOR_3DDKSHADOW};
// The soft forms exchange the top-left shades of the outer and inner line and leave the
// bottom-right ones alone.
constexpr EdgeColours kRaisedOuterSoft{COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW};
constexpr EdgeColours kSunkenOuter{COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
constexpr EdgeColours kSunkenOuterSoft{COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT};
constexpr EdgeColours kRaisedInner{COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
constexpr EdgeColours kRaisedInnerSoft{COLOR_3DLIGHT, COLOR_BTNSHADOW};
constexpr EdgeColours kSunkenInner{COLOR_3DDKSHADOW, COLOR_3DLIGHT};
constexpr EdgeColours kSunkenInnerSoft{COLOR_BTNSHADOW, COLOR_3DLIGHT};
constexpr EdgeColours kFlatOuter{COLOR_BTNSHADOW, COLOR_BTNSHADOW};
constexpr EdgeColours kFlatInner{COLOR_BTNFACE, COLOR_BTNFACE};
constexpr EdgeColours kMonoOuter{COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
constexpr EdgeColours kMonoInner{COLOR_WINDOW, COLOR_WINDOW};

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The text without its mnemonic marks ("&&" stays one "&") and the index of the marked
// character, or -1.
QString stripPrefix(const QString& text, int& underlinedIndex)
{
    // "A&&B &Open" becomes "A&B Open" with index 4, counted in the result. Later marks are removed
    // too, but the first keeps the index. A lone "&" at the very end stays as text.
    QString out;
    underlinedIndex = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&' && underlinedIndex < 0)
                underlinedIndex = static_cast<int>(out.size());
        }
        out += text[i];
    }
    return out;
}

// Lines of a text broken at blanks so that each fits the width; a word wider than the width
// stands alone on its line.
QStringList wrapParagraph(const QString& paragraph, int width, const QFontMetrics& metrics)
{
    QStringList lines;
    QString line;
    for (const QString& word : paragraph.split(u' ')) {
        const QString candidate = line.isEmpty() ? word : line + u' ' + word;
        // Words are added as long as the line fits; the blank at a break is dropped. The test for
        // an empty line lets an overlong word through instead of putting out an empty line before
        // it.
        if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
            lines << line;
            line = word;
        } else {
            line = candidate;
        }
    }
    // Runs for an empty paragraph as well, so a blank line in the text keeps its height.
    lines << line;
    return lines;
}

QString elideEnd(const QString& text, int width, const QFontMetrics& metrics)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString dots = QStringLiteral("...");
    QString cut = text;
    // The shortened text is measured together with its dots each time. If not even the dots fit,
    // they are returned alone and are wider than the width.
    while (!cut.isEmpty() && metrics.horizontalAdvance(cut + dots) > width)
        cut.chop(1);
    return cut + dots;
}

} // namespace

// m_painter refers to the painter inside m_ownPainter, so that member has to be constructed first.
Dc::Dc(QPaintDevice* device) : m_ownPainter(std::in_place, device), m_painter(*m_ownPainter) { start(); }

Dc::Dc(QPainter& kept, QPaintDevice* device) : m_painter(kept)
{
    // The caller's painter is begun here and ended by the destructor, which lets one QPainter
    // serve many paints.
    m_painter.begin(device);
    start();
}

void Dc::start()
{
    // The static font below is built from the first context's values, so face and height must be
    // the same for every context.
    m_state.font.face = "MS Sans Serif";
    m_state.font.height = heightFromPoints(8);
    // Every paint makes a context: the toolkit's font for the first one is made once.
    static const QFont startingFont = toQFont(m_state.font);
    m_font = startingFont;
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_saved.reserve(kInlineLevels);
}

Dc::~Dc()
{
    // An own painter ends when it is destroyed; a kept one outlives the context and must be ended
    // here, before it can begin again.
    if (!m_ownPainter && m_painter.isActive())
        m_painter.end();
}

// This setter and the three after it return the previous value, so a caller can put it back.
COLORREF Dc::setTextColor(COLORREF colour) { return std::exchange(m_state.textColour, colour); }
COLORREF Dc::setBkColor(COLORREF colour) { return std::exchange(m_state.bkColour, colour); }
int Dc::setBkMode(int mode) { return std::exchange(m_state.bkMode, mode); }
unsigned Dc::setTextAlign(unsigned align) { return std::exchange(m_state.textAlign, align); }

void Dc::selectFont(const GdiFont& font)
{
    // Both forms of the font must change together: measuring and drawing use m_font, while the
    // rotation in extTextOut is read from m_state.font.
    m_state.font = font;
    m_font = toQFont(font);
}

// A width of 0 or less becomes 1, which lineTo draws with the dash patterns.
void Dc::selectPen(int style, int width, COLORREF colour) { m_state.pen = Pen{style, std::max(1, width), colour}; }
void Dc::selectBrush(COLORREF colour) { m_state.brush = colour; }
// An empty brush means that shapes are left unfilled.
void Dc::selectNullBrush() { m_state.brush.reset(); }

void Dc::setViewportOrg(int x, int y)
{
    // The origin is kept beside the painter's transform because the clip methods need it to
    // convert between drawing and device coordinates. The clip itself does not move.
    m_state.origin = QPoint(x, y);
    m_painter.setWorldTransform(QTransform::fromTranslate(x, y));
}

int Dc::saveDc()
{
    // The level returned counts from 1 and can be given to restoreDc.
    m_saved.push_back({m_state, m_font});
    return static_cast<int>(m_saved.size());
}

bool Dc::restoreDc(int level)
{
    // Negative levels count back from the newest. With three saved, -1 becomes 3 and -3 becomes 1;
    // 0 and -4 fall outside the range and fail.
    if (level < 0)
        level = static_cast<int>(m_saved.size()) + 1 + level;
    if (level < 1 || level > static_cast<int>(m_saved.size()))
        return false;
    const QPoint origin = m_state.origin;
    // Restoring level 2 of 3 pops 3 and then 2, so the state of level 2 remains in force and level
    // 1 stays saved.
    while (static_cast<int>(m_saved.size()) >= level) {
        m_state = std::move(m_saved.back().state);
        m_font = std::move(m_saved.back().font);
        m_saved.pop_back();
    }
    if (m_state.origin != origin)
        m_painter.setWorldTransform(QTransform::fromTranslate(m_state.origin.x(), m_state.origin.y()));
    // m_painterClipped is not part of the saved state, so the painter must be given the restored
    // clip. This comes after the transform, because applyPainterClip works in the current
    // coordinates.
    if (m_painterClipped)
        applyPainterClip();
    return true;
}

Rect Dc::deviceRect() const { return {0, 0, m_painter.device()->width(), m_painter.device()->height()}; }

QRegion Dc::clipOrDevice() const
{
    switch (m_state.clip) {
    case Clip::Region:
        return m_state.clipRegion;
    case Clip::Rect:
        return QRegion(m_state.clipRect.toQRect());
    case Clip::None:
        break;
    }
    return QRegion(deviceRect().toQRect());
}

void Dc::setClipRect(const Rect& deviceClip)
{
    m_state.clip = Clip::Rect;
    m_state.clipRect = deviceClip;
    m_state.clipRegion = QRegion();
    if (m_painterClipped)
        applyPainterClip();
}

void Dc::setClipRegion(QRegion deviceClip)
{
    m_state.clip = Clip::Region;
    m_state.clipRegion = std::move(deviceClip);
    if (m_painterClipped)
        applyPainterClip();
}

// Call this before m_painter.save(): a clip set after it would be lost at restore() while
// m_painterClipped still said it was in force.
void Dc::clipPainter()
{
    if (!m_painterClipped) {
        m_painterClipped = true;
        applyPainterClip();
    }
}

void Dc::applyPainterClip()
{
    // The painter takes its clip in the current coordinates. No clip is the whole device: a
    // painter whose clipping was switched off mishandles a region set afterwards.
    const QPoint origin = m_state.origin;
    // Subtracting the origin turns device into drawing coordinates: with the origin at x 10, a
    // clip edge at device x 15 is passed as 5.
    if (m_state.clip == Clip::Region)
        m_painter.setClipRegion(m_state.clipRegion.translated(-origin));
    else
        m_painter.setClipRect((m_state.clip == Clip::Rect ? m_state.clipRect : deviceRect()).toQRect().translated(-origin));
}

void Dc::intersectClipRect(const Rect& rect)
{
    // The rectangle comes in drawing coordinates and is moved to the device first. A rectangular
    // clip stays a rectangle, which keeps the cheap cutting in clipped possible.
    const Rect onDevice = rect.offset(m_state.origin.x(), m_state.origin.y());
    if (m_state.clip == Clip::Region)
        setClipRegion(m_state.clipRegion.intersected(onDevice.toQRect()));
    else
        setClipRect((m_state.clip == Clip::Rect ? m_state.clipRect : deviceRect()).intersect(onDevice));
}

void Dc::excludeClipRect(const Rect& rect)
{
    // A rectangle with a piece taken out is in general no rectangle, so the clip becomes a region,
    // and the next fill switches the painter's clip on.
    setClipRegion(clipOrDevice().subtracted(rect.offset(m_state.origin.x(), m_state.origin.y()).toQRect()));
}

void Dc::selectClipRect(const std::optional<Rect>& rect)
{
    // Replaces the clip instead of narrowing it; no value means the whole device again.
    if (rect) {
        setClipRect(rect->offset(m_state.origin.x(), m_state.origin.y()));
        return;
    }
    m_state.clip = Clip::None;
    m_state.clipRegion = QRegion();
    if (m_painterClipped)
        applyPainterClip();
}

bool Dc::rectVisible(const Rect& rect) const
{
    // An empty rectangle counts as not visible, wherever it lies.
    if (rect.isEmpty())
        return false;
    const Rect onDevice = rect.offset(m_state.origin.x(), m_state.origin.y());
    switch (m_state.clip) {
    case Clip::Region:
        return m_state.clipRegion.intersects(onDevice.toQRect());
    case Clip::Rect:
        return !m_state.clipRect.intersect(onDevice).isEmpty();
    case Clip::None:
        break;
    }
    return !deviceRect().intersect(onDevice).isEmpty();
}

Rect Dc::clipped(const Rect& rect)
{
    // A clipped painter cuts to the clip itself (and to a text's rectangle, in its turned
    // coordinates).
    if (m_painterClipped)
        return rect;
    // A region can't be applied by cutting one rectangle, so the painter takes over. For a
    // rectangle, origin x 10 and a device clip from 30 to 50 give 20 to 40 here, and a fill from 0
    // to 25 shrinks to 20 to 25.
    switch (m_state.clip) {
    case Clip::Region:
        clipPainter();
        return rect;
    case Clip::Rect:
        return rect.intersect(m_state.clipRect.offset(-m_state.origin.x(), -m_state.origin.y()));
    case Clip::None:
        break;
    }
    return rect;
}

void Dc::fillPixels(const Rect& rect, COLORREF colour)
{
    const Rect shown = clipped(rect);
    if (!shown.isEmpty())
        m_painter.fillRect(shown.toQRect(), toQColor(colour));
}

void Dc::fillSolidRect(const Rect& rect, COLORREF colour) { fillPixels(rect, colour); }

void Dc::frameRect(const Rect& rect, COLORREF colour)
{
    if (rect.isEmpty())
        return;
    // The right and bottom edges of a Rect are exclusive, so the last column and row lie one
    // before them. The four strips share the corner pixels.
    fillPixels({rect.left, rect.top, rect.right, rect.top + 1}, colour);
    fillPixels({rect.left, rect.bottom - 1, rect.right, rect.bottom}, colour);
    fillPixels({rect.left, rect.top, rect.left + 1, rect.bottom}, colour);
    fillPixels({rect.right - 1, rect.top, rect.right, rect.bottom}, colour);
}

void Dc::rectangle(const Rect& rect)
{
    if (m_state.pen.style == PS_NULL) {
        // Without a pen the filled area keeps the pen's missing right and bottom line out.
        if (m_state.brush)
            fillPixels({rect.left, rect.top, rect.right - 1, rect.bottom - 1}, *m_state.brush);
        return;
    }
    if (m_state.brush)
        fillPixels(rect.deflate(1, 1), *m_state.brush);
    // lineTo moves the current position, and drawing a rectangle must leave it as it was.
    const QPoint saved = m_state.position;
    moveTo(rect.left, rect.top);
    // A one-pixel line omits its end point and the next side starts there, so each corner is drawn
    // once. For {0, 0, 10, 5} the corners lie at x 0 and 9 and at y 0 and 4.
    lineTo(rect.right - 1, rect.top);
    lineTo(rect.right - 1, rect.bottom - 1);
    lineTo(rect.left, rect.bottom - 1);
    lineTo(rect.left, rect.top);
    m_state.position = saved;
}

void Dc::roundRect(const Rect& rect, int ellipseWidth, int ellipseHeight)
{
    // Qt does the curves itself, so its own clip must be on.
    clipPainter();
    m_painter.save();
    if (m_state.pen.style == PS_NULL)
        m_painter.setPen(Qt::NoPen);
    else
        m_painter.setPen(QPen(toQColor(m_state.pen.colour), m_state.pen.width == 1 ? 0 : m_state.pen.width));
    m_painter.setBrush(m_state.brush ? QBrush(toQColor(*m_state.brush)) : QBrush(Qt::NoBrush));
    // Qt's outline reaches one pixel beyond the size given, hence the size less one: a width of 10
    // is passed as 9 and covers pixels 0 to 9. The radii are half the ellipse, so 16 gives 8.
    m_painter.drawRoundedRect(QRect(rect.left, rect.top, rect.width() - 1, rect.height() - 1),
                              ellipseWidth / 2.0, ellipseHeight / 2.0);
    m_painter.restore();
}

void Dc::polygon(std::span<const QPoint> points)
{
    if (points.size() < 2)
        return;
    clipPainter();
    m_painter.save();
    if (m_state.pen.style == PS_NULL)
        m_painter.setPen(Qt::NoPen);
    else
        m_painter.setPen(QPen(toQColor(m_state.pen.colour), m_state.pen.width == 1 ? 0 : m_state.pen.width));
    m_painter.setBrush(m_state.brush ? QBrush(toQColor(*m_state.brush)) : QBrush(Qt::NoBrush));
    // drawPolygon joins the last point to the first. With the odd-even rule, an area enclosed
    // twice stays unfilled.
    m_painter.drawPolygon(points.data(), static_cast<int>(points.size()), Qt::OddEvenFill);
    m_painter.restore();
}

void Dc::moveTo(int x, int y) { m_state.position = QPoint(x, y); }

void Dc::lineTo(int x, int y)
{
    const QPoint to(x, y);
    if (m_state.pen.style != PS_NULL) {
        // Thin lines are set pixel by pixel to control the dashes and leave out the end point.
        // Wider lines are drawn solid by Qt, whatever their style.
        if (m_state.pen.width == 1) {
            drawStyledLine(m_state.position, to);
        } else {
            clipPainter();
            m_painter.save();
            m_painter.setPen(QPen(toQColor(m_state.pen.colour), m_state.pen.width, Qt::SolidLine, Qt::SquareCap));
            m_painter.drawLine(m_state.position, to);
            m_painter.restore();
        }
    }
    // The position moves even with a null pen, so a following line starts in the right place.
    m_state.position = to;
}

void Dc::drawStyledLine(QPoint from, QPoint to)
{
    // The clamp keeps the index inside the table: negative styles draw solid, larger ones dash dot
    // dot.
    const DashPattern& pattern =
        kDashPatterns[static_cast<std::size_t>(std::clamp(m_state.pen.style, 0, static_cast<int>(PS_DASHDOTDOT)))];
    // Gaps take the background colour in opaque mode and are otherwise left untouched.
    const bool fillGaps = m_state.bkMode == OPAQUE && pattern.count > 1;

    // Bresenham, the end point left out.
    int x = from.x(), y = from.y();
    // dy is kept negative so that one error term serves both axes. From (0,0) to (4,2), dx is 4,
    // dy is -2 and the error starts at 2; the pixels set are (0,0), (1,1), (2,1) and (3,2). Equal
    // end points draw nothing.
    const int dx = std::abs(to.x() - x), dy = -std::abs(to.y() - y);
    const int sx = x < to.x() ? 1 : -1, sy = y < to.y() ? 1 : -1;
    int error = dx + dy;
    int run = 0, inRun = 0;
    while (x != to.x() || y != to.y()) {
        const bool drawn = run % 2 == 0;
        if (drawn || fillGaps)
            fillPixels({x, y, x + 1, y + 1}, drawn ? m_state.pen.colour : m_state.bkColour);
        // Runs are counted in pixels set or skipped, not in length, so a diagonal dash looks
        // longer. A solid line has one run and never advances.
        if (pattern.count > 1 && ++inRun == pattern.runs[static_cast<std::size_t>(run)]) {
            inRun = 0;
            run = (run + 1) % pattern.count;
        }
        // Taken once before both tests, so a single step can move along both axes.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void Dc::setPixel(int x, int y, COLORREF colour) { fillPixels({x, y, x + 1, y + 1}, colour); }

void Dc::drawEdge(Rect& rect, unsigned edge, unsigned flags)
{
    const bool soft = flags & BF_SOFT;
    // Mono and flat come first and give both lines whatever the edge bits say. Otherwise raised
    // wins over sunken when both bits are set, and no bit means no line.
    auto lineColours = [&](bool outer) -> std::optional<EdgeColours> {
        if (flags & BF_MONO)
            return outer ? kMonoOuter : kMonoInner;
        if (flags & BF_FLAT)
            return outer ? kFlatOuter : kFlatInner;
        const unsigned raised = outer ? BDR_RAISEDOUTER : BDR_RAISEDINNER;
        const unsigned sunken = outer ? BDR_SUNKENOUTER : BDR_SUNKENINNER;
        if (edge & raised)
            return outer ? (soft ? kRaisedOuterSoft : kRaisedOuter) : (soft ? kRaisedInnerSoft : kRaisedInner);
        if (edge & sunken)
            return outer ? (soft ? kSunkenOuterSoft : kSunkenOuter) : (soft ? kSunkenInnerSoft : kSunkenInner);
        return std::nullopt;
    };

    Rect r = rect;
    for (bool outer : {true, false}) {
        const std::optional<EdgeColours> colours = lineColours(outer);
        // A missing line takes up no room: r is not shrunk, and the inner line moves out to the
        // rectangle's border.
        if (!colours)
            continue;
        const COLORREF topLeft = GetSysColor(colours->topLeft);
        const COLORREF bottomRight = GetSysColor(colours->bottomRight);
        // Top and left first, so the bottom and right lines own the two far corners.
        if (flags & BF_LEFT)
            fillPixels({r.left, r.top, r.left + 1, r.bottom}, topLeft);
        if (flags & BF_TOP)
            fillPixels({r.left, r.top, r.right, r.top + 1}, topLeft);
        if (flags & BF_RIGHT)
            fillPixels({r.right - 1, r.top, r.right, r.bottom}, bottomRight);
        if (flags & BF_BOTTOM)
            fillPixels({r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
        // Only the sides drawn move inwards. With all four sides and both lines, {0, 0, 20, 10}
        // becomes {1, 1, 19, 9} and then {2, 2, 18, 8}.
        r = {r.left + ((flags & BF_LEFT) ? 1 : 0), r.top + ((flags & BF_TOP) ? 1 : 0),
             r.right - ((flags & BF_RIGHT) ? 1 : 0), r.bottom - ((flags & BF_BOTTOM) ? 1 : 0)};
    }
    // By now r is what the edge lines left over, so the fill can't cover them.
    if (flags & BF_MIDDLE)
        fillPixels(r, GetSysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
    // Gives the caller the inner area, for drawing its contents.
    if (flags & BF_ADJUST)
        rect = r;
}

void Dc::bitBlt(int x, int y, int width, int height, const QImage& source, int sourceX, int sourceY)
{
    const Rect shown = clipped({x, y, x + width, y + height});
    if (shown.isEmpty())
        return;
    // Source mode copies pixels over the target, alpha included, instead of blending. The former
    // mode is put back for later drawing.
    const QPainter::CompositionMode mode = m_painter.compositionMode();
    m_painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The source start moves with the cut: an image placed at x 10 and clipped from 15 is read
    // from sourceX + 5.
    m_painter.drawImage(QPoint(shown.left, shown.top), source,
                        QRect(sourceX + shown.left - x, sourceY + shown.top - y, shown.width(), shown.height()));
    m_painter.setCompositionMode(mode);
}

void Dc::drawImage(int x, int y, const QImage& source)
{
    // Unlike bitBlt, this keeps the painter's composition mode, so under Qt's default the image's
    // alpha blends.
    const Rect shown = clipped({x, y, x + source.width(), y + source.height()});
    if (!shown.isEmpty())
        m_painter.drawImage(QPoint(shown.left, shown.top), source,
                            QRect(shown.left - x, shown.top - y, shown.width(), shown.height()));
}

void Dc::transparentBlt(int x, int y, int width, int height, const QImage& source, int sourceX,
                        int sourceY, COLORREF key)
{
    const Rect shown = clipped({x, y, x + width, y + height});
    if (shown.isEmpty())
        return;
    // The source start must be moved before x and y are overwritten with the cut position.
    sourceX += shown.left - x;
    sourceY += shown.top - y;
    x = shown.left;
    y = shown.top;
    width = shown.width();
    height = shown.height();
    // Works on a copy of the visible part, so the source stays unchanged. Format_ARGB32 gives the
    // 0xAARRGGBB layout that toArgbPixel uses.
    QImage part = source.copy(sourceX, sourceY, width, height).convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked out on both sides, so a pixel matches by colour alone: the key RGB(255, 0,
    // 255) becomes 0x00FF00FF. Matching pixels are set to zero, which is fully transparent, and
    // the blending below skips them.
    const uint32_t keyPixel = toArgbPixel(key) & 0x00FFFFFFu;
    for (int row = 0; row < part.height(); ++row) {
        auto* pixels = reinterpret_cast<uint32_t*>(part.scanLine(row));
        for (int column = 0; column < part.width(); ++column)
            if ((pixels[column] & 0x00FFFFFFu) == keyPixel)
                pixels[column] = 0;
    }
    m_painter.drawImage(QPoint(x, y), part);
}

QSize Dc::getTextExtent(const QString& text) const
{
    // The height is that of the font, so an empty text still has one; line breaks are not laid out
    // here.
    const QFontMetrics metrics(m_font);
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

QSize Dc::getTextExtent(std::string_view utf8) const { return getTextExtent(fromUtf8(utf8)); }

void Dc::drawTextLine(int x, int baseline, const QString& text, int underlinedIndex)
{
    // Changes the painter's font and pen without restoring them; both callers enclose the call in
    // save() and restore().
    m_painter.setFont(m_font);
    m_painter.setPen(toQColor(m_state.textColour));
    m_painter.drawText(QPoint(x, baseline), text);
    // Eliding can leave the index beyond the end of the text, hence the upper test. The underline
    // is one pixel high, just below the baseline, and as wide as the marked character.
    if (underlinedIndex >= 0 && underlinedIndex < text.size()) {
        const QFontMetrics metrics(m_font);
        const int start = x + metrics.horizontalAdvance(text.left(underlinedIndex));
        const int width = metrics.horizontalAdvance(text.at(underlinedIndex));
        fillPixels({start, baseline + 1, start + width, baseline + 2}, m_state.textColour);
    }
}

void Dc::textOut(int x, int y, const QString& text) { extTextOut(x, y, 0, std::nullopt, text); }
void Dc::textOut(int x, int y, std::string_view utf8) { textOut(x, y, fromUtf8(utf8)); }

void Dc::extTextOut(int x, int y, unsigned options, const std::optional<Rect>& rect, const QString& text)
{
    const QFontMetrics metrics(m_font);
    const int width = metrics.horizontalAdvance(text);
    const int ascent = metrics.ascent();
    const int cellHeight = metrics.height();

    clipPainter();
    m_painter.save();
    // Rotated text turns about its reference point.
    if (m_state.font.escapement != 0) {
        m_painter.translate(x, y);
        // The escapement is in tenths of a degree counter-clockwise, while Qt turns clockwise: 900
        // becomes a rotation by -90.
        m_painter.rotate(-m_state.font.escapement / 10.0);
        m_painter.translate(-x, -y);
    }
    // Filled before the clip below is set, but after the rotation, so the rectangle turns with the
    // text.
    if (rect && (options & ETO_OPAQUE))
        fillPixels(*rect, m_state.bkColour);
    // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so each serves as
    // the mask for its direction.
    const unsigned horizontal = m_state.textAlign & TA_CENTER;
    const unsigned vertical = m_state.textAlign & TA_BASELINE;
    const int left = horizontal == TA_CENTER ? x - width / 2 : horizontal == TA_RIGHT ? x - width : x;
    // Whatever the alignment, top is the upper edge of the text cell. With baseline alignment at y
    // 100 and an ascent of 11, top is 89, and adding the ascent again below returns to 100.
    const int top = vertical == TA_BASELINE ? y - ascent : vertical == TA_BOTTOM ? y - cellHeight : y;
    // Text that lies wholly inside the rectangle needs no clip (changing the clip costs more
    // than drawing a short label).
    const bool inside = m_state.font.escapement == 0 && rect && left >= rect->left && top >= rect->top &&
                        left + width <= rect->right && top + cellHeight <= rect->bottom;
    // Narrows the clip until the restore() at the end, so the context's own clip still holds.
    if (rect && (options & ETO_CLIPPED) && !inside)
        m_painter.setClipRect(rect->toQRect(), Qt::IntersectClip);

    if (m_state.bkMode == OPAQUE && !(options & ETO_OPAQUE))
        fillPixels({left, top, left + width, top + cellHeight}, m_state.bkColour);
    // The -1 means no underline: this path does not interpret "&" marks.
    drawTextLine(left, top + ascent, text, -1);
    m_painter.restore();
}

int Dc::drawText(std::string_view utf8, Rect& rect, unsigned format) { return drawText(fromUtf8(utf8), rect, format); }

int Dc::drawText(const QString& text, Rect& rect, unsigned format)
{
    const QFontMetrics metrics(m_font);
    const bool singleLine = format & DT_SINGLELINE;

    QString plain = text;
    // Without carriage returns, a CR LF pair counts as one line break.
    plain.remove(u'\r');
    if (singleLine)
        plain.replace(u'\n', u' ');

    QStringList lines;
    for (const QString& paragraph : plain.split(u'\n')) {
        if ((format & DT_WORDBREAK) && !singleLine)
            lines << wrapParagraph(paragraph, rect.width(), metrics);
        else
            lines << paragraph;
    }

    // One entry per line after wrapping, since each line is stripped of its marks separately.
    std::vector<int> underlined(static_cast<std::size_t>(lines.size()), -1);
    if (!(format & DT_NOPREFIX))
        for (qsizetype i = 0; i < lines.size(); ++i)
            lines[i] = stripPrefix(lines[i], underlined[static_cast<std::size_t>(i)]);
    // Done after the marks are removed, so they take up no width here.
    if (format & DT_END_ELLIPSIS)
        for (QString& line : lines)
            line = elideEnd(line, rect.width(), metrics);

    const int lineHeight = metrics.height();
    const int textHeight = lineHeight * static_cast<int>(lines.size());
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));

    // Measures without drawing. With word breaking the width can grow but not shrink: 100 stays
    // 100 for a widest line of 80 and becomes 120 for a word of 120. Otherwise the width becomes
    // that of the widest line.
    if (format & DT_CALCRECT) {
        rect.right = rect.left + (((format & DT_WORDBREAK) && !singleLine) ? std::max(rect.width(), widest) : widest);
        rect.bottom = rect.top + textHeight;
        return textHeight;
    }

    int top = rect.top;
    // Vertical placement applies to single lines; other text starts at the top. In a height of 20,
    // a line of 14 is moved down by 3.
    if (singleLine && (format & DT_VCENTER))
        top = rect.top + (rect.height() - lineHeight) / 2;
    else if (singleLine && (format & DT_BOTTOM))
        top = rect.bottom - lineHeight;

    // The context's clip is set before save(), and the text rectangle then narrows it just for
    // this call.
    clipPainter();
    m_painter.save();
    if (!(format & DT_NOCLIP))
        m_painter.setClipRect(rect.toQRect(), Qt::IntersectClip);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineWidth = metrics.horizontalAdvance(lines[i]);
        // Centring wins over right alignment. A line wider than the rectangle sticks out on both
        // sides: 60 in 50 starts 5 to the left, and the clip cuts it unless DT_NOCLIP is set.
        const int left = (format & DT_CENTER) ? rect.left + (rect.width() - lineWidth) / 2
                         : (format & DT_RIGHT) ? rect.right - lineWidth
                                               : rect.left;
        const int lineTop = top + static_cast<int>(i) * lineHeight;
        // The background covers each line's own width, not the whole rectangle.
        if (m_state.bkMode == OPAQUE)
            fillPixels({left, lineTop, left + lineWidth, lineTop + lineHeight}, m_state.bkColour);
        drawTextLine(left, lineTop + metrics.ascent(), lines[i], underlined[static_cast<std::size_t>(i)]);
    }
    m_painter.restore();
    // The full height of all lines, even where the rectangle cut some off.
    return textHeight;
}

} // namespace ui
