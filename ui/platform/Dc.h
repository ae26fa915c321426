#pragma once
// A drawing context in the manner of the drawing code it serves: a current text colour,
// background colour and mode, text alignment against a reference point, a selected font, pen
// and brush, a current position for lines, clip rectangles, and saved states. It paints through
// a QPainter on a widget (inside its paint event) or on an image (a memory context).
//
// Coordinates are pixels; rectangles exclude their right and bottom edges, lines exclude their
// end point, and one-pixel pens are drawn pixel by pixel so that what lands where is exact.
//
// Fills, images and thin lines cut themselves to a rectangular clip: the painter is clipped only
// for what cannot (text, shapes, wide lines) or when the clip is no rectangle. Clipping the
// painter, and saving its state, allocate every time, and a paint of meter strips clips each of
// its areas and the tiles of its background: saving, restoring and clipping here allocate
// nothing.
#include <cstddef>
#include <memory_resource>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QString>

#include "ui/platform/Colorref.h"
#include "ui/platform/GdiFont.h"
#include "ui/platform/Rect.h"

namespace ui {

// Text alignment: the reference point of textOut and extTextOut.
enum : unsigned {
    TA_LEFT = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_TOP = 0,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
};
// extTextOut options.
enum : unsigned { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };
// Background modes.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
// Pen styles.
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5 };
// drawText formats.
enum : unsigned {
    DT_TOP = 0x0,
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_END_ELLIPSIS = 0x8000,
};
// drawEdge: the edge kinds and the sides drawn.
enum : unsigned {
    BDR_RAISEDOUTER = 0x1,
    BDR_SUNKENOUTER = 0x2,
    BDR_RAISEDINNER = 0x4,
    BDR_SUNKENINNER = 0x8,
    EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
    EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
    EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER,
    EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER,
    BF_LEFT = 0x1,
    BF_TOP = 0x2,
    BF_RIGHT = 0x4,
    BF_BOTTOM = 0x8,
    BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM,
    BF_MIDDLE = 0x800,
    BF_SOFT = 0x1000,
    BF_ADJUST = 0x2000,
    BF_FLAT = 0x4000,
    BF_MONO = 0x8000,
};

class Dc {
public:
    // Paints on the device (a widget inside its paint event, or an image) until destroyed.
    explicit Dc(QPaintDevice* device);
    // Paints through a painter the caller keeps from paint to paint, begun here and ended with
    // the context: a painter made for each paint allocates its innards every time, and a window
    // repainted every poll cycle would pay that each cycle.
    Dc(QPainter& kept, QPaintDevice* device);
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;
    ~Dc();

    // The painter, clipped as the context is, for drawing the context does not offer.
    QPainter& painter()
    {
        clipPainter();
        return m_painter;
    }

    // Attributes; each setter returns the previous value.
    COLORREF setTextColor(COLORREF colour);
    COLORREF setBkColor(COLORREF colour);
    int setBkMode(int mode);
    unsigned setTextAlign(unsigned align);
    COLORREF textColor() const { return m_state.textColour; }
    COLORREF bkColor() const { return m_state.bkColour; }
    int bkMode() const { return m_state.bkMode; }
    unsigned textAlign() const { return m_state.textAlign; }

    void selectFont(const GdiFont& font);
    void selectPen(int style, int width, COLORREF colour);
    void selectBrush(COLORREF colour);
    void selectNullBrush();

    // Moves the origin: later coordinates are relative to (x, y) of the device.
    void setViewportOrg(int x, int y);

    // Saves every attribute, the clip and the origin; restore takes back the state saved by the
    // save that returned the level (the last one when level is -1). False when there is none.
    int saveDc();
    bool restoreDc(int level = -1);

    // Clipping, in the coordinates of the call.
    void intersectClipRect(const Rect& rect);
    void excludeClipRect(const Rect& rect);
    void selectClipRect(const std::optional<Rect>& rect);  // nothing removes the clip
    bool rectVisible(const Rect& rect) const;

    // Fills and shapes.
    void fillSolidRect(const Rect& rect, COLORREF colour);
    void frameRect(const Rect& rect, COLORREF colour);
    // Outline with the pen, inside with the brush.
    void rectangle(const Rect& rect);
    void roundRect(const Rect& rect, int ellipseWidth, int ellipseHeight);
    void polygon(std::span<const QPoint> points);
    void moveTo(int x, int y);
    void lineTo(int x, int y);
    QPoint currentPosition() const { return m_state.position; }
    void setPixel(int x, int y, COLORREF colour);
    // A three-dimensional edge in the classic colours; with BF_ADJUST the rectangle shrinks by
    // what was drawn.
    void drawEdge(Rect& rect, unsigned edge, unsigned flags);

    // Images: copied as they are, drawn over what is there by their alpha, or with the pixels
    // of the key colour left out.
    void bitBlt(int x, int y, int width, int height, const QImage& source, int sourceX, int sourceY);
    void drawImage(int x, int y, const QImage& source);
    void transparentBlt(int x, int y, int width, int height, const QImage& source, int sourceX,
                        int sourceY, COLORREF key);

    // Text.
    QSize getTextExtent(const QString& text) const;
    QSize getTextExtent(std::string_view utf8) const;
    // The text placed at its reference point per the alignment, with the background behind it
    // in opaque mode.
    void textOut(int x, int y, const QString& text);
    void textOut(int x, int y, std::string_view utf8);
    // As textOut; ETO_OPAQUE fills the rectangle with the background colour first, ETO_CLIPPED
    // keeps the text inside it.
    void extTextOut(int x, int y, unsigned options, const std::optional<Rect>& rect, const QString& text);
    // Text laid out in a rectangle; returns the height of the text. DT_CALCRECT draws nothing
    // and sets the rectangle's size to what the text needs.
    int drawText(const QString& text, Rect& rect, unsigned format);
    int drawText(std::string_view utf8, Rect& rect, unsigned format);

private:
    struct Pen {
        int style = PS_SOLID;
        int width = 1;
        COLORREF colour = RGB(0, 0, 0);
    };
    enum class Clip { None, Rect, Region };
    struct State {
        COLORREF textColour = RGB(0, 0, 0);
        COLORREF bkColour = RGB(255, 255, 255);
        int bkMode = OPAQUE;
        unsigned textAlign = TA_LEFT | TA_TOP;
        GdiFont font;
        Pen pen;
        std::optional<COLORREF> brush = RGB(255, 255, 255);
        QPoint position;
        QPoint origin;  // where the call's (0, 0) lies on the device
        // In device pixels: nothing (the whole device), a rectangle, or a region (only what an
        // excluded rectangle leaves makes one).
        Clip clip = Clip::None;
        Rect clipRect;
        QRegion clipRegion;
    };

    // The starting state, once the painter is begun.
    void start();
    Rect deviceRect() const;
    QRegion clipOrDevice() const;
    void setClipRect(const Rect& deviceClip);
    void setClipRegion(QRegion deviceClip);
    // The painter carries the clip from the first drawing that needs it on; once it does, every
    // change of the clip reaches it as well.
    void clipPainter();
    void applyPainterClip();
    // The part of a rectangle (in the call's coordinates) inside a rectangular clip; once the
    // painter clips (always with a region) the rectangle stays whole.
    Rect clipped(const Rect& rect);
    void fillPixels(const Rect& rect, COLORREF colour);
    // A one-pixel line from..to, the end excluded, in the pen's style.
    void drawStyledLine(QPoint from, QPoint to);
    void drawTextLine(int x, int baseline, const QString& text, int underlinedIndex);

    // A saved state keeps the toolkit's font made for it: making one again measures the face.
    struct Saved {
        State state;
        QFont font;
    };
    // Paints save a few levels deep: their room is inside the context.
    static constexpr std::size_t kInlineLevels = 4;

    std::optional<QPainter> m_ownPainter;  // none when the caller keeps the painter
    QPainter& m_painter;
    State m_state;
    QFont m_font;
    bool m_painterClipped = false;
    alignas(Saved) std::byte m_savedRoom[kInlineLevels * sizeof(Saved)];
    std::pmr::monotonic_buffer_resource m_savedMemory{m_savedRoom, sizeof m_savedRoom};
    std::pmr::vector<Saved> m_saved{&m_savedMemory};
};

} // namespace ui
