/*
 * Draws the program's bitmaps, icons and cursors with QPainter, from one table that gives each
 * resource id its kind, size, glyph, look and caption. A request by id goes through a locked
 * cache; on a miss the table row is looked up, an image is filled with the colour key and the
 * picture is painted over it. Bitmaps and icons fetched by id keep the key as solid pixels, and
 * withKeyTransparent turns those into real transparency, which the cursors and application icon
 * images already have. Captions use QFont and cursors use QPixmap, so a QGuiApplication must exist
 * before pictures are requested.
 */
#include "res/ProgramImages.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace res {

namespace {

// The look: light surfaces, one accent colour, dark glyphs, grey for what is disabled.
const QColor kKey(255, 0, 255);
// None of the colours from here on equals kKey. That must stay so, because withKeyTransparent
// clears each pixel that matches the key exactly, wherever it lies in the picture.
const QColor kSurface(0xEE, 0xF3, 0xF8);
const QColor kEdge(0xB8, 0xC6, 0xD4);
const QColor kAccent(0x2F, 0x7F, 0xD0);
const QColor kInk(0x2B, 0x3A, 0x4A);
const QColor kMuted(0xA8, 0xB0, 0xB8);
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kGreen(0x2E, 0x9E, 0x4F);
const QColor kRed(0xD0, 0x3B, 0x3B);
const QColor kAmber(0xE0, 0x9A, 0x1E);

// A new glyph needs a case in drawGlyph as well as a row in kRecipes. Background is the exception:
// paint handles it completely and returns before drawGlyph is reached.
enum class Glyph {
    None, FullScreen, Tree, Lock, LockOperations, LockOpen, DeviceList, ChannelList, GroupOverview,
    PowerGroups, Details, Offline, Online, AddDevice, AddGroup, NewFile, OpenFile, Upload, Back,
    SortUp, SortDown, Network, Bridge, Device, Channel, BridgedChannel, Group, PowerGroup, Folder,
    Insect, Cross, Tick, TickedBox, EmptyBox, Warning, Gear, Marker, Background, CopyCursor,
    MoveCursor, SplitVertical, SplitHorizontal,
};

// Buttons are surfaces in one of four states; everything else sits on the colour key.
enum class Look { Normal, Pressed, Disabled, Focus, Plain };

// One table row: which resource it stands for and how to paint it. Several rows may share a glyph
// and differ only in look or variant, as the up, pressed and disabled pictures of one button do.
struct Recipe {
    // Holds id, kind, width and height. The pair of id and kind is the lookup key, since an id
    // alone can be ambiguous: 402 is both a bitmap and an icon. Width and height are the pixel
    // size used when the caller names none.
    ProgramImage image;
    Glyph glyph;
    Look look;
    // Null means no caption, which also changes the layout: paint then centres the glyph instead
    // of putting it at the left.
    const char* caption;  // drawn beside the glyph on buttons with room for it
    int variant;          // tells apart pictures of one glyph (node states, unnamed icons)
};

constexpr auto B = ProgramImage::Bitmap;
constexpr auto I = ProgramImage::Icon;
constexpr auto C = ProgramImage::Cursor;

// Bar buttons take the size of their place on the bar (dialog units converted), so the bars
// show them whole.
const Recipe kRecipes[] = {
    // Main bar: full screen, tree, lock (configuration lock and operations lock).
    {{158, B, 30, 26}, Glyph::FullScreen, Look::Normal, nullptr, 0},
    {{159, B, 30, 26}, Glyph::FullScreen, Look::Pressed, nullptr, 0},
    {{231, B, 30, 26}, Glyph::Tree, Look::Normal, nullptr, 0},
    {{232, B, 30, 26}, Glyph::Tree, Look::Pressed, nullptr, 0},
    {{125, B, 30, 26}, Glyph::Lock, Look::Normal, nullptr, 0},
    {{126, B, 30, 26}, Glyph::Lock, Look::Pressed, nullptr, 0},
    {{208, B, 30, 26}, Glyph::LockOperations, Look::Normal, nullptr, 0},
    {{209, B, 30, 26}, Glyph::LockOperations, Look::Pressed, nullptr, 0},
    // View select bar.
    {{144, B, 72, 26}, Glyph::DeviceList, Look::Normal, "Devices", 0},
    {{146, B, 72, 26}, Glyph::DeviceList, Look::Pressed, "Devices", 0},
    {{145, B, 72, 26}, Glyph::DeviceList, Look::Disabled, "Devices", 0},
    {{135, B, 72, 26}, Glyph::ChannelList, Look::Normal, "Channels", 0},
    {{137, B, 72, 26}, Glyph::ChannelList, Look::Pressed, "Channels", 0},
    {{136, B, 72, 26}, Glyph::ChannelList, Look::Disabled, "Channels", 0},
    {{163, B, 72, 26}, Glyph::GroupOverview, Look::Normal, "Groups", 0},
    {{165, B, 72, 26}, Glyph::GroupOverview, Look::Pressed, "Groups", 0},
    {{164, B, 72, 26}, Glyph::GroupOverview, Look::Disabled, "Groups", 0},
    {{214, B, 72, 26}, Glyph::PowerGroups, Look::Normal, "Power", 0},
    {{216, B, 72, 26}, Glyph::PowerGroups, Look::Pressed, "Power", 0},
    {{215, B, 72, 26}, Glyph::PowerGroups, Look::Disabled, "Power", 0},
    {{141, B, 72, 26}, Glyph::Details, Look::Normal, "Details", 0},
    {{140, B, 72, 26}, Glyph::Details, Look::Pressed, "Details", 0},
    {{142, B, 72, 26}, Glyph::Details, Look::Disabled, "Details", 0},
    // Mode bar.
    {{196, B, 79, 26}, Glyph::Offline, Look::Normal, "Offline", 0},
    {{197, B, 79, 26}, Glyph::Offline, Look::Pressed, "Offline", 0},
    {{200, B, 79, 26}, Glyph::Online, Look::Normal, "Online", 0},
    {{201, B, 79, 26}, Glyph::Online, Look::Pressed, "Online", 0},
    // Edit bar.
    {{111, B, 90, 26}, Glyph::AddDevice, Look::Normal, "Add device", 0},
    {{112, B, 90, 26}, Glyph::AddDevice, Look::Disabled, "Add device", 0},
    {{115, B, 90, 26}, Glyph::AddGroup, Look::Normal, "Add group", 0},
    {{116, B, 90, 26}, Glyph::AddGroup, Look::Disabled, "Add group", 0},
    // Start-up choice: background and three buttons (up, pressed, focus).
    {{225, B, 480, 318}, Glyph::Background, Look::Plain, "Volmara", 0},
    {{190, B, 300, 44}, Glyph::NewFile, Look::Normal, "Create an empty configuration", 0},
    {{192, B, 300, 44}, Glyph::NewFile, Look::Pressed, "Create an empty configuration", 0},
    {{191, B, 300, 44}, Glyph::NewFile, Look::Focus, "Create an empty configuration", 0},
    {{203, B, 300, 44}, Glyph::OpenFile, Look::Normal, "Open a saved configuration", 0},
    {{205, B, 300, 44}, Glyph::OpenFile, Look::Pressed, "Open a saved configuration", 0},
    {{204, B, 300, 44}, Glyph::OpenFile, Look::Focus, "Open a saved configuration", 0},
    {{238, B, 300, 44}, Glyph::Upload, Look::Normal, "Upload configuration from network", 0},
    {{240, B, 300, 44}, Glyph::Upload, Look::Pressed, "Upload configuration from network", 0},
    {{239, B, 300, 44}, Glyph::Upload, Look::Focus, "Upload configuration from network", 0},
    // The device view's Back button (46 x 15 pixels).
    {{119, B, 46, 15}, Glyph::Back, Look::Normal, "Back", 0},
    {{118, B, 46, 15}, Glyph::Back, Look::Pressed, "Back", 0},
    // List header sort marks: none, ascending, descending.
    {{402, B, 16, 16}, Glyph::None, Look::Plain, nullptr, 0},
    {{448, B, 16, 16}, Glyph::SortUp, Look::Plain, nullptr, 0},
    {{447, B, 16, 16}, Glyph::SortDown, Look::Plain, nullptr, 0},
    // Small node pictures, in the order of the node image table (network, bridges, devices,
    // channels, groups, power groups, folders); the variant gives each state its own mark.
    {{194, B, 16, 16}, Glyph::Network, Look::Plain, nullptr, 0},
    {{157, B, 16, 16}, Glyph::Bridge, Look::Plain, nullptr, 0},
    {{206, B, 16, 16}, Glyph::Bridge, Look::Plain, nullptr, 1},
    {{139, B, 16, 16}, Glyph::Bridge, Look::Plain, nullptr, 2},
    {{223, B, 16, 16}, Glyph::Device, Look::Plain, nullptr, 0},
    {{168, B, 16, 16}, Glyph::Device, Look::Plain, nullptr, 1},
    {{233, B, 16, 16}, Glyph::Device, Look::Plain, nullptr, 2},
    {{162, B, 16, 16}, Glyph::Device, Look::Plain, nullptr, 3},
    {{182, B, 16, 16}, Glyph::Device, Look::Plain, nullptr, 4},
    {{143, B, 16, 16}, Glyph::Device, Look::Plain, nullptr, 5},
    {{236, B, 16, 16}, Glyph::Device, Look::Plain, nullptr, 6},
    {{219, B, 16, 16}, Glyph::Device, Look::Plain, nullptr, 7},
    {{217, B, 16, 16}, Glyph::Device, Look::Plain, nullptr, 8},
    {{218, B, 16, 16}, Glyph::Device, Look::Plain, nullptr, 9},
    {{220, B, 16, 16}, Glyph::Device, Look::Plain, nullptr, 10},
    {{193, B, 16, 16}, Glyph::Device, Look::Plain, nullptr, 11},
    {{131, B, 16, 16}, Glyph::Channel, Look::Plain, nullptr, 0},
    {{127, B, 16, 16}, Glyph::Channel, Look::Plain, nullptr, 1},
    {{129, B, 16, 16}, Glyph::Channel, Look::Plain, nullptr, 2},
    {{133, B, 16, 16}, Glyph::Channel, Look::Plain, nullptr, 3},
    {{134, B, 16, 16}, Glyph::Channel, Look::Plain, nullptr, 4},
    {{166, B, 16, 16}, Glyph::Group, Look::Plain, nullptr, 0},
    {{212, B, 16, 16}, Glyph::Group, Look::Plain, nullptr, 1},
    {{138, B, 16, 16}, Glyph::Group, Look::Plain, nullptr, 2},
    {{106, B, 16, 16}, Glyph::Group, Look::Plain, nullptr, 3},
    {{123, B, 16, 16}, Glyph::Group, Look::Plain, nullptr, 4},
    {{104, B, 16, 16}, Glyph::Group, Look::Plain, nullptr, 5},
    {{105, B, 16, 16}, Glyph::Group, Look::Plain, nullptr, 6},
    {{120, B, 16, 16}, Glyph::Group, Look::Plain, nullptr, 7},
    {{124, B, 16, 16}, Glyph::Group, Look::Plain, nullptr, 8},
    {{121, B, 16, 16}, Glyph::PowerGroup, Look::Plain, nullptr, 0},
    {{181, B, 16, 16}, Glyph::PowerGroup, Look::Plain, nullptr, 1},
    {{224, B, 16, 16}, Glyph::PowerGroup, Look::Plain, nullptr, 2},
    {{237, B, 16, 16}, Glyph::Folder, Look::Plain, nullptr, 0},
    {{169, B, 16, 16}, Glyph::Folder, Look::Plain, nullptr, 1},
    {{179, B, 16, 16}, Glyph::Folder, Look::Plain, nullptr, 2},
    {{228, B, 16, 16}, Glyph::Folder, Look::Plain, nullptr, 3},
    {{153, B, 16, 16}, Glyph::Folder, Look::Plain, nullptr, 4},
    {{109, B, 16, 16}, Glyph::Folder, Look::Plain, nullptr, 5},
    {{167, B, 16, 16}, Glyph::Folder, Look::Plain, nullptr, 6},
    {{156, B, 16, 16}, Glyph::Folder, Look::Plain, nullptr, 7},
    {{180, B, 16, 16}, Glyph::Folder, Look::Plain, nullptr, 8},
    // Icons of the image lists; the application's icon shares the frame's resource id.
    {{102, I, 32, 32}, Glyph::PowerGroups, Look::Pressed, nullptr, 0},
    {{392, I, 16, 16}, Glyph::Insect, Look::Plain, nullptr, 0},
    {{394, I, 16, 16}, Glyph::Cross, Look::Plain, nullptr, 0},
    {{395, I, 16, 16}, Glyph::TickedBox, Look::Plain, nullptr, 0},
    {{396, I, 16, 16}, Glyph::Marker, Look::Plain, nullptr, 1},
    {{397, I, 16, 16}, Glyph::Marker, Look::Plain, nullptr, 2},
    {{398, I, 16, 16}, Glyph::Marker, Look::Plain, nullptr, 3},
    {{399, I, 16, 16}, Glyph::Marker, Look::Plain, nullptr, 4},
    {{400, I, 16, 16}, Glyph::Marker, Look::Plain, nullptr, 5},
    {{402, I, 16, 16}, Glyph::None, Look::Plain, nullptr, 0},
    {{403, I, 16, 16}, Glyph::Cross, Look::Plain, nullptr, 0},
    {{409, I, 16, 16}, Glyph::Gear, Look::Plain, nullptr, 0},
    {{418, I, 16, 16}, Glyph::Marker, Look::Plain, nullptr, 6},
    {{419, I, 16, 16}, Glyph::Marker, Look::Plain, nullptr, 7},
    {{420, I, 16, 16}, Glyph::Marker, Look::Plain, nullptr, 8},
    {{421, I, 16, 16}, Glyph::Lock, Look::Plain, nullptr, 0},
    {{422, I, 16, 16}, Glyph::BridgedChannel, Look::Plain, nullptr, 0},
    {{423, I, 16, 16}, Glyph::Channel, Look::Plain, nullptr, 0},
    {{424, I, 16, 16}, Glyph::PowerGroup, Look::Plain, nullptr, 0},
    {{426, I, 16, 16}, Glyph::Marker, Look::Plain, nullptr, 9},
    {{429, I, 16, 16}, Glyph::Tick, Look::Plain, nullptr, 0},
    {{430, I, 16, 16}, Glyph::Marker, Look::Plain, nullptr, 10},
    {{440, I, 16, 16}, Glyph::PowerGroup, Look::Plain, nullptr, 1},
    {{442, I, 16, 16}, Glyph::PowerGroup, Look::Plain, nullptr, 2},
    {{445, I, 16, 16}, Glyph::Marker, Look::Plain, nullptr, 11},
    {{449, I, 16, 16}, Glyph::Network, Look::Plain, nullptr, 0},
    {{450, I, 16, 16}, Glyph::EmptyBox, Look::Plain, nullptr, 0},
    {{451, I, 16, 16}, Glyph::Marker, Look::Plain, nullptr, 12},
    {{454, I, 16, 16}, Glyph::LockOpen, Look::Plain, nullptr, 0},
    {{455, I, 16, 16}, Glyph::Warning, Look::Plain, nullptr, 0},
    {{456, I, 16, 16}, Glyph::Marker, Look::Plain, nullptr, 13},
    {{457, I, 16, 16}, Glyph::Marker, Look::Plain, nullptr, 14},
    {{458, I, 16, 16}, Glyph::Marker, Look::Plain, nullptr, 15},
    // Cursors: copy and move while dragging, the splitter edges.
    {{267, C, 32, 32}, Glyph::CopyCursor, Look::Plain, nullptr, 0},
    {{299, C, 32, 32}, Glyph::MoveCursor, Look::Plain, nullptr, 0},
    {{287, C, 32, 32}, Glyph::SplitVertical, Look::Plain, nullptr, 0},
    {{343, C, 32, 32}, Glyph::SplitHorizontal, Look::Plain, nullptr, 0},
};

// A colour per variant for marks that only tell states apart.
QColor variantColour(int variant)
{
    // The index wraps after eight entries, so variants eight apart share a colour: 9 gives 9 % 8 =
    // 1, the same green as variant 1. A glyph with more states than that needs a second mark, as
    // Device has.
    static const QColor colours[] = {kAccent, kGreen, kAmber, kRed, kMuted, QColor(0x6A, 0x4C, 0xB0),
                                     QColor(0x1E, 0x9A, 0xA8), kInk};
    // The variant must not be negative, because the remainder would then be negative too and index
    // before the array. The cast keeps the arithmetic in int.
    return colours[variant % static_cast<int>(std::size(colours))];
}

// Round caps matter beyond looks: drawPoint with such a pen leaves a round dot as wide as the pen,
// which is how the dots of the exclamation marks are made.
QPen pen(const QColor& colour, qreal width) { return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Draws a glyph into the square box in the ink colour.
void drawGlyph(QPainter& p, Glyph glyph, const QRectF& box, const QColor& ink, int variant)
{
    // Only the width is read, so the box has to be square; with any other shape the vertical
    // fractions would be scaled wrongly.
    const qreal s = box.width();
    const qreal x = box.left();
    const qreal y = box.top();
    // Glyph coordinates are fractions of the box, from 0 at the left or top to 1 at the right or
    // bottom, so one drawing serves each size. In a 20 pixel box at (5, 3), at(0.25, 0.8) is the
    // point (10, 19).
    auto at = [&](qreal fx, qreal fy) { return QPointF(x + fx * s, y + fy * s); };
    auto rect = [&](qreal fx, qreal fy, qreal fw, qreal fh) { return QRectF(x + fx * s, y + fy * s, fw * s, fh * s); };
    // Strokes grow with the box but stay at least one pixel wide: a 16 pixel box gives about 1.33,
    // a 32 pixel box about 2.67, and boxes of 12 pixels or less give 1.
    const qreal line = std::max<qreal>(1.0, s / 12.0);
    // Ink outline and no fill are the starting state for each glyph. Cases that want something
    // else set it themselves and don't put it back, so the caller has to set its own pen before
    // drawing more.
    p.setPen(pen(ink, line));
    p.setBrush(Qt::NoBrush);
    // There is no default case, so a compiler that checks switches over enums can point out a
    // glyph that has no drawing.
    switch (glyph) {
    case Glyph::None:
    case Glyph::Background:
        break;
    case Glyph::FullScreen:
        for (const auto& corner : {std::pair{0.15, 0.15}, std::pair{0.85, 0.15}, std::pair{0.15, 0.85}, std::pair{0.85, 0.85}}) {
            // The arms run from the corner towards the middle. For the corner (0.85, 0.15) this
            // gives dx = -0.25 and dy = 0.25, so they end at (0.6, 0.15) and (0.85, 0.4).
            const qreal dx = corner.first < 0.5 ? 0.25 : -0.25;
            const qreal dy = corner.second < 0.5 ? 0.25 : -0.25;
            p.drawLine(at(corner.first, corner.second), at(corner.first + dx, corner.second));
            p.drawLine(at(corner.first, corner.second), at(corner.first, corner.second + dy));
        }
        break;
    case Glyph::Tree:
        p.drawLine(at(0.25, 0.2), at(0.25, 0.8));
        p.drawLine(at(0.25, 0.45), at(0.55, 0.45));
        p.drawLine(at(0.25, 0.8), at(0.55, 0.8));
        p.setBrush(ink);
        p.drawRect(rect(0.15, 0.1, 0.2, 0.18));
        p.drawRect(rect(0.6, 0.37, 0.25, 0.16));
        p.drawRect(rect(0.6, 0.72, 0.25, 0.16));
        break;
    case Glyph::Lock:
    case Glyph::LockOperations:
    case Glyph::LockOpen: {
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. 180
        // degrees makes the whole shackle; 120 degrees stops short on the left, and with the left
        // leg left out below the lock looks open.
        p.drawArc(rect(0.3, 0.12, 0.4, 0.45), 0, (glyph == Glyph::LockOpen ? 120 : 180) * 16);
        if (glyph != Glyph::LockOpen)
            p.drawLine(at(0.3, 0.35), at(0.3, 0.45));
        p.drawLine(at(0.7, 0.35), at(0.7, 0.45));
        p.setBrush(ink);
        p.drawRoundedRect(rect(0.22, 0.45, 0.56, 0.42), 0.06 * s, 0.06 * s);
        // The operations lock is the plain lock with an amber exclamation mark on its body. It has
        // to come after the filled body, which would otherwise cover it.
        if (glyph == Glyph::LockOperations) {
            p.setPen(pen(kAmber, line * 1.5));
            p.drawLine(at(0.5, 0.55), at(0.5, 0.7));
            p.drawPoint(at(0.5, 0.8));
        }
        break;
    }
    case Glyph::DeviceList:
        for (int row = 0; row < 4; ++row) {
            p.drawLine(at(0.15, 0.2 + row * 0.2), at(0.25, 0.2 + row * 0.2));
            p.drawLine(at(0.35, 0.2 + row * 0.2), at(0.85, 0.2 + row * 0.2));
        }
        break;
    case Glyph::ChannelList:
        for (int row = 0; row < 4; ++row) {
            p.drawLine(at(0.15, 0.2 + row * 0.2), at(0.5, 0.2 + row * 0.2));
            // The right-hand bars grow by 0.08 a row, from 0.08 to 0.32 of the box, like levels
            // beside channel names.
            p.drawLine(at(0.6, 0.2 + row * 0.2), at(0.6 + 0.08 * (row + 1), 0.2 + row * 0.2));
        }
        break;
    case Glyph::GroupOverview:
        p.setBrush(ink);
        for (int bar = 0; bar < 4; ++bar) {
            // Multiplying by 3 modulo 4 shuffles the bars into an uneven chart: the factors 0, 3,
            // 2, 1 give heights 0.25, 0.7, 0.55 and 0.4. The top is taken as 0.85 less the height,
            // so the bars share a base line.
            const qreal height = 0.25 + 0.15 * ((bar * 3) % 4);
            p.drawRect(rect(0.15 + bar * 0.19, 0.85 - height, 0.12, height));
        }
        break;
    case Glyph::PowerGroups:
    case Glyph::PowerGroup:
        // The button glyph follows the button's ink, while the small node picture takes its colour
        // from the variant. Everything else about the two is the same.
        p.setPen(pen(glyph == Glyph::PowerGroup ? variantColour(variant) : ink, line * 1.3));
        // Starting at 120 degrees and sweeping 300 ends at 60, which leaves a 60 degree gap
        // centred at the top. The upright stroke passes through that gap to form the power symbol.
        p.drawArc(rect(0.2, 0.22, 0.6, 0.6), 120 * 16, 300 * 16);
        p.drawLine(at(0.5, 0.12), at(0.5, 0.5));
        break;
    case Glyph::Details:
        p.drawEllipse(rect(0.18, 0.15, 0.45, 0.45));
        p.setPen(pen(ink, line * 1.6));
        p.drawLine(at(0.56, 0.55), at(0.82, 0.82));
        break;
    case Glyph::Offline:
        p.drawEllipse(rect(0.25, 0.25, 0.5, 0.5));
        p.drawLine(at(0.2, 0.8), at(0.8, 0.2));
        break;
    case Glyph::Online:
        p.setBrush(kGreen);
        p.setPen(pen(ink, line));
        p.drawEllipse(rect(0.25, 0.25, 0.5, 0.5));
        break;
    case Glyph::AddDevice:
    case Glyph::AddGroup:
        if (glyph == Glyph::AddDevice) {
            p.drawRoundedRect(rect(0.1, 0.3, 0.55, 0.45), 0.05 * s, 0.05 * s);
        } else {
            p.drawEllipse(rect(0.08, 0.3, 0.3, 0.3));
            p.drawEllipse(rect(0.32, 0.3, 0.3, 0.3));
        }
        // The plus sign is centred on (0.78, 0.35) with arms of 0.2, and keeps the accent colour
        // whatever the ink is.
        p.setPen(pen(kAccent, line * 1.4));
        p.drawLine(at(0.78, 0.15), at(0.78, 0.55));
        p.drawLine(at(0.58, 0.35), at(0.98, 0.35));
        break;
    case Glyph::NewFile:
    case Glyph::OpenFile:
    case Glyph::Upload: {
        // The page outline has its top right corner cut off. NewFile and Upload draw it; OpenFile
        // draws a folder instead, with the same coordinates as the Folder case.
        QPainterPath page;
        page.moveTo(at(0.25, 0.1));
        page.lineTo(at(0.6, 0.1));
        page.lineTo(at(0.75, 0.25));
        page.lineTo(at(0.75, 0.9));
        page.lineTo(at(0.25, 0.9));
        page.closeSubpath();
        if (glyph == Glyph::OpenFile) {
            p.drawRect(rect(0.1, 0.3, 0.8, 0.55));
            p.drawLine(at(0.1, 0.3), at(0.2, 0.18));
            p.drawLine(at(0.2, 0.18), at(0.45, 0.18));
        } else {
            p.drawPath(page);
        }
        if (glyph == Glyph::Upload) {
            p.setPen(pen(kAccent, line * 1.4));
            p.drawLine(at(0.5, 0.75), at(0.5, 0.35));
            p.drawLine(at(0.5, 0.35), at(0.38, 0.47));
            p.drawLine(at(0.5, 0.35), at(0.62, 0.47));
        }
        break;
    }
    case Glyph::Back:
        p.drawLine(at(0.2, 0.5), at(0.8, 0.5));
        p.drawLine(at(0.2, 0.5), at(0.45, 0.25));
        p.drawLine(at(0.2, 0.5), at(0.45, 0.75));
        break;
    case Glyph::SortUp:
    case Glyph::SortDown: {
        const bool up = glyph == Glyph::SortUp;
        // The first two points are the base and the third is the tip. Y grows downwards, so the up
        // mark has its base at 0.62 and its tip at 0.38, and the down mark has them at 0.4 and
        // 0.64.
        const QPointF points[] = {at(0.3, up ? 0.62 : 0.4), at(0.7, up ? 0.62 : 0.4), at(0.5, up ? 0.38 : 0.64)};
        p.setPen(Qt::NoPen);
        p.setBrush(kMuted.darker(140));
        p.drawPolygon(points, 3);
        break;
    }
    case Glyph::Network:
        p.setBrush(kAccent);
        p.drawEllipse(rect(0.38, 0.08, 0.24, 0.24));
        p.drawEllipse(rect(0.08, 0.66, 0.24, 0.24));
        p.drawEllipse(rect(0.68, 0.66, 0.24, 0.24));
        p.drawLine(at(0.5, 0.32), at(0.2, 0.66));
        p.drawLine(at(0.5, 0.32), at(0.8, 0.66));
        break;
    case Glyph::Bridge:
        p.setBrush(kSurface);
        p.drawRoundedRect(rect(0.1, 0.3, 0.8, 0.4), 0.08 * s, 0.08 * s);
        p.setBrush(variantColour(variant));
        p.drawEllipse(rect(0.2, 0.42, 0.16, 0.16));
        p.drawLine(at(0.5, 0.3), at(0.5, 0.1));
        break;
    case Glyph::Device:
        p.setBrush(kSurface);
        p.drawRect(rect(0.12, 0.2, 0.76, 0.6));
        p.setPen(Qt::NoPen);
        p.setBrush(variantColour(variant));
        p.drawRect(rect(0.22, 0.32, 0.2, 0.36));
        // The second mark keeps the wrapped colours apart. Variants 0 and 8 both have the accent
        // colour on the left, but from 6 upwards this bar is grey instead of accent, so the twelve
        // device variants in the table all differ.
        p.setBrush(variant >= 6 ? kMuted : kAccent);
        p.drawRect(rect(0.5, 0.32, 0.28, 0.12));
        break;
    case Glyph::Channel:
    case Glyph::BridgedChannel:
        p.setPen(Qt::NoPen);
        p.setBrush(glyph == Glyph::Channel ? variantColour(variant) : kAccent);
        p.drawRect(rect(0.2, 0.15, 0.22, 0.7));
        if (glyph == Glyph::BridgedChannel)
            p.drawRect(rect(0.58, 0.15, 0.22, 0.7));
        break;
    case Glyph::Group:
        p.setBrush(variantColour(variant));
        p.drawEllipse(rect(0.1, 0.2, 0.4, 0.4));
        p.drawEllipse(rect(0.5, 0.2, 0.4, 0.4));
        p.drawEllipse(rect(0.3, 0.5, 0.4, 0.4));
        break;
    case Glyph::Folder:
        // The fill is lightened so that the ink outline and the tab stay readable against the
        // darker variant colours.
        p.setBrush(variantColour(variant).lighter(150));
        p.drawRect(rect(0.1, 0.3, 0.8, 0.55));
        p.drawLine(at(0.1, 0.3), at(0.2, 0.18));
        p.drawLine(at(0.2, 0.18), at(0.45, 0.18));
        break;
    case Glyph::Insect:
        p.setBrush(kAmber);
        p.drawEllipse(rect(0.3, 0.25, 0.4, 0.55));
        // Three pairs of legs, each with its outer end 0.08 higher than where it meets the body.
        for (qreal fy : {0.4, 0.55, 0.7}) {
            p.drawLine(at(0.3, fy), at(0.1, fy - 0.08));
            p.drawLine(at(0.7, fy), at(0.9, fy - 0.08));
        }
        break;
    case Glyph::Cross:
        p.setPen(pen(kRed, line * 2));
        p.drawLine(at(0.22, 0.22), at(0.78, 0.78));
        p.drawLine(at(0.78, 0.22), at(0.22, 0.78));
        break;
    case Glyph::Tick:
        p.setPen(pen(kGreen, line * 2));
        p.drawLine(at(0.18, 0.52), at(0.42, 0.76));
        p.drawLine(at(0.42, 0.76), at(0.84, 0.24));
        break;
    case Glyph::TickedBox:
    case Glyph::EmptyBox:
        p.setBrush(kWhite);
        p.drawRect(rect(0.15, 0.15, 0.7, 0.7));
        if (glyph == Glyph::TickedBox) {
            p.setPen(pen(kAccent, line * 1.6));
            p.drawLine(at(0.28, 0.5), at(0.44, 0.66));
            p.drawLine(at(0.44, 0.66), at(0.74, 0.32));
        }
        break;
    case Glyph::Warning: {
        const QPointF points[] = {at(0.5, 0.1), at(0.92, 0.88), at(0.08, 0.88)};
        p.setBrush(kAmber);
        p.drawPolygon(points, 3);
        p.setPen(pen(kInk, line * 1.3));
        p.drawLine(at(0.5, 0.38), at(0.5, 0.62));
        p.drawPoint(at(0.5, 0.76));
        break;
    }
    case Glyph::Gear:
        p.setPen(pen(ink, line * 2.2));
        for (int tooth = 0; tooth < 8; ++tooth) {
            // The transform is saved for each tooth, so every rotation starts from the upright
            // position: tooth 3 is turned by 135 degrees, not by the sum of the turns before it.
            p.save();
            p.translate(box.center());
            p.rotate(tooth * 45.0);
            // After the translation the origin is the middle of the box, so negative y points up.
            // The teeth run from 0.28 to 0.42 of the side, just outside the ring of radius 0.25
            // drawn afterwards.
            p.drawLine(QPointF(0, -0.28 * s), QPointF(0, -0.42 * s));
            p.restore();
        }
        p.setPen(pen(ink, line * 1.4));
        p.drawEllipse(rect(0.25, 0.25, 0.5, 0.5));
        break;
    case Glyph::Marker:
        p.setBrush(variantColour(variant));
        p.drawRoundedRect(rect(0.2, 0.2, 0.6, 0.6), 0.12 * s, 0.12 * s);
        break;
    case Glyph::CopyCursor:
    case Glyph::MoveCursor: {
        // The first point is the tip of the arrow. In a 32 pixel cursor it falls at about (1.6,
        // 0.6), which is why programCursor puts the hot spot at (1, 0); move one and the other
        // must follow.
        const QPointF arrow[] = {at(0.05, 0.02), at(0.05, 0.6), at(0.18, 0.48), at(0.28, 0.7), at(0.36, 0.66),
                                 at(0.26, 0.45), at(0.42, 0.45)};
        p.setBrush(kWhite);
        // A black outline around a white fill keeps the cursor visible over both light and dark
        // surfaces.
        p.setPen(pen(Qt::black, 1));
        p.drawPolygon(arrow, 7);
        p.drawRect(rect(0.45, 0.6, 0.3, 0.25));
        if (glyph == Glyph::CopyCursor) {
            p.drawLine(at(0.6, 0.64), at(0.6, 0.81));
            p.drawLine(at(0.51, 0.725), at(0.69, 0.725));
        }
        break;
    }
    case Glyph::SplitVertical:
    case Glyph::SplitHorizontal: {
        // Both splitter cursors are one drawing around the centre of the box: two parallel bars
        // with an arrow across them. The horizontal one is turned by 90 degrees, and restore keeps
        // that turn from reaching later drawing.
        p.save();
        p.translate(box.center());
        if (glyph == Glyph::SplitHorizontal)
            p.rotate(90);
        p.setPen(pen(Qt::black, 2));
        p.drawLine(QPointF(-0.06 * s, -0.3 * s), QPointF(-0.06 * s, 0.3 * s));
        p.drawLine(QPointF(0.06 * s, -0.3 * s), QPointF(0.06 * s, 0.3 * s));
        p.drawLine(QPointF(-0.4 * s, 0), QPointF(0.4 * s, 0));
        p.drawLine(QPointF(-0.4 * s, 0), QPointF(-0.28 * s, -0.1 * s));
        p.drawLine(QPointF(-0.4 * s, 0), QPointF(-0.28 * s, 0.1 * s));
        p.drawLine(QPointF(0.4 * s, 0), QPointF(0.28 * s, -0.1 * s));
        p.drawLine(QPointF(0.4 * s, 0), QPointF(0.28 * s, 0.1 * s));
        p.restore();
        break;
    }
    }
}

// Paints the picture of the recipe into the rectangle of the given size at the painter's origin.
void paint(QPainter& p, const Recipe& recipe, QSize size)
{
    // Edges blended into the colour key would show as a coloured fringe where the key is taken
    // out, so pictures on the key are drawn without smoothing.
    const bool smooth = recipe.look != Look::Plain;
    // The hints stay changed on the painter after the call, as do pen, brush and font. That
    // matters when the painter belongs to a caller, as in paintApplicationIcon.
    p.setRenderHint(QPainter::Antialiasing, smooth);
    p.setRenderHint(QPainter::TextAntialiasing, smooth);
    const QRectF whole(0, 0, size.width(), size.height());

    // The look chooses the ink here, and both the glyph and the caption are drawn with it, so they
    // always match each other.
    QColor ink = kInk;
    switch (recipe.look) {
    case Look::Normal:
    case Look::Focus:
        p.fillRect(whole, kSurface);
        p.setPen(recipe.look == Look::Focus ? QPen(kAccent, 2) : QPen(kEdge, 1));
        // With smoothing on, a one pixel pen covers whole pixels only if its line runs through
        // pixel centres; the half pixel offsets see to that. On a 30 x 26 button the frame runs
        // from 0.5 to 28.5 across and from 0.5 to 24.5 down.
        p.drawRect(whole.adjusted(0.5, 0.5, -1.5, -1.5));
        break;
    case Look::Pressed:
        // Fills the whole rectangle and draws no frame. The ink turns white because the dark one
        // would stand out poorly on the accent colour.
        p.fillRect(whole, kAccent);
        ink = kWhite;
        break;
    case Look::Disabled:
        p.fillRect(whole, kSurface);
        p.setPen(QPen(kEdge, 1));
        p.drawRect(whole.adjusted(0.5, 0.5, -1.5, -1.5));
        ink = kMuted;
        break;
    case Look::Plain:
        break;
    }

    // The start-up background is a plain surface with a coloured title band over the top 28
    // percent and the caption centred in it. At 480 x 318 the band is about 89 pixels high and the
    // text 31 pixels. It has no glyph, so the layout below is skipped.
    if (recipe.glyph == Glyph::Background) {
        p.fillRect(whole, kSurface);
        p.fillRect(QRectF(0, 0, size.width(), size.height() * 0.28), kAccent);
        QFont font("Arial");
        font.setPixelSize(std::max(12, size.height() / 10));
        font.setBold(true);
        p.setFont(font);
        p.setPen(kWhite);
        p.drawText(QRectF(0, 0, size.width(), size.height() * 0.28), Qt::AlignCenter, QString::fromUtf8(recipe.caption));
        return;
    }

    // The glyph in a square at the left (or the whole picture when there is no caption).
    const int margin = recipe.look == Look::Plain ? 0 : recipe.caption ? 10 : 6;
    // The margin is the total for both sides. A 30 x 26 button without a caption gets a 20 pixel
    // glyph at (5, 3); a 72 x 26 button with one gets a 16 pixel glyph at (5, 5). Plain pictures
    // have no margin and use their full height or width.
    const qreal side = std::min(size.width(), size.height()) - margin;
    const qreal glyphLeft = recipe.caption ? margin / 2 : (size.width() - side) / 2.0;
    drawGlyph(p, recipe.glyph, QRectF(glyphLeft, (size.height() - side) / 2.0, side, side), ink, recipe.variant);
    if (recipe.caption) {
        QFont font("Arial");
        // Text is two fifths of the height, held between 9 and 14 pixels: a height of 26 gives 10,
        // 44 would give 17 and is cut to 14, and the 15 pixel Back button would give 6 and is
        // raised to 9.
        font.setPixelSize(std::clamp(size.height() * 2 / 5, 9, 14));
        p.setFont(font);
        // Needed because drawGlyph may have left a pen of another colour or none at all, as after
        // a sort mark.
        p.setPen(ink);
        // The caption starts 4 pixels after the glyph and ends 2 pixels before the right edge. On
        // a 72 x 26 button that is from 25 to 70, so 45 pixels are left for the text.
        p.drawText(QRectF(glyphLeft + side + 4, 0, size.width() - glyphLeft - side - 6, size.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(recipe.caption));
    }
}

// The format has no alpha channel, so the background has to be marked by colour. Looks other than
// Plain fill the whole area and leave no key visible; Plain glyphs leave it wherever they don't
// draw.
QImage draw(const Recipe& recipe, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kKey);
    QPainter p(&image);
    paint(p, recipe, size);
    return image;
}

// Searches the table from the start and returns the first row with this id and kind, or null if
// there is none. The pointer refers to the static table, so it stays valid and nobody has to free
// it.
const Recipe* findRecipe(unsigned id, ProgramImage::Kind kind)
{
    const auto found = std::find_if(std::begin(kRecipes), std::end(kRecipes),
                                    [&](const Recipe& s) { return s.image.id == id && s.image.kind == kind; });
    return found == std::end(kRecipes) ? nullptr : found;
}

// Drawn once per picture and size and kept: the pictures are asked for on every repaint. An
// empty size is the table's.
QImage cached(unsigned id, ProgramImage::Kind kind, QSize size = QSize())
{
    static std::mutex mutex;
    // Nothing is ever removed, so there is one entry for each distinct id, kind and size asked
    // for.
    static std::map<std::tuple<unsigned, int, int, int>, QImage> images;
    // Held through lookup, drawing and insertion, so two threads asking for the same picture can't
    // both draw it. A slow first drawing makes the others wait.
    std::lock_guard lock(mutex);
    // A default QSize is -1 by -1 and is stored like that. Asking for bitmap 125 without a size
    // and then at 30 x 26 therefore makes two entries with equal pixels.
    const auto key = std::make_tuple(id, static_cast<int>(kind), size.width(), size.height());
    const auto found = images.find(key);
    if (found != images.end())
        return found->second;
    const Recipe* recipe = findRecipe(id, kind);
    QImage image;
    if (recipe)
        image = draw(*recipe, size.isEmpty() ? QSize(recipe->image.width, recipe->image.height) : size);
    // An unknown id is stored as well, as a null image, so asking for it again doesn't search the
    // table. The returned QImage shares its pixels with the stored one until somebody writes to
    // it, and that write detaches a copy, leaving the cache as it was.
    images.emplace(key, image);
    return image;
}

} // namespace

std::span<const ProgramImage> programImages()
{
    // Built once, on the first call, and kept until the program ends, which is what makes it valid
    // to return a span over it.
    static const std::vector<ProgramImage> sorted = [] {
        std::vector<ProgramImage> images;
        for (const Recipe& recipe : kRecipes)
            images.push_back(recipe.image);
        // Orders by kind first and then by id, so the rows of kRecipes can stay grouped by where
        // they are used.
        std::sort(images.begin(), images.end(), [](const ProgramImage& a, const ProgramImage& b) {
            return a.kind != b.kind ? a.kind < b.kind : a.id < b.id;
        });
        return images;
    }();
    return sorted;
}

// Gives the picture at its table size, or a null image for an id that is not in the table.
QImage programBitmap(unsigned id) { return cached(id, ProgramImage::Bitmap); }

// An empty size gives a null image here. It has to be caught before the cache, which would take it
// as a request for the table's size.
QImage programBitmap(unsigned id, QSize size) { return size.isEmpty() ? QImage() : cached(id, ProgramImage::Bitmap, size); }

QImage programIcon(unsigned id) { return cached(id, ProgramImage::Icon); }

QImage withKeyTransparent(const QImage& picture)
{
    // Works on a converted image, so the picture passed in keeps its pixels. A null picture has no
    // rows to visit and comes back null.
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        // Each ARGB32 pixel is one 32-bit QRgb. The comparison masks out the alpha byte and needs
        // an exact match, so a pixel only partly blended with the key would stay visible. Matches
        // become 0, which is fully transparent.
        auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((pixels[x] & 0xFFFFFF) == (kKey.rgb() & 0xFFFFFF))
                pixels[x] = 0;
    }
    return image;
}

// The icon shares the main frame's resource id.
constexpr unsigned kApplicationIconId = 102;

QImage applicationIcon() { return withKeyTransparent(programIcon(kApplicationIconId)); }

QImage applicationIcon(int side)
{
    // Draws at the requested size instead of scaling, and goes past the cache, so each call paints
    // anew. The side must be positive, as a QImage without a size is null. The dereference relies
    // on the table keeping its icon row for this id.
    return withKeyTransparent(draw(*findRecipe(kApplicationIconId, ProgramImage::Icon), QSize(side, side)));
}

// Paints straight onto the caller's painter at its origin, with no key involved: the icon's
// Pressed look covers the whole square itself. A caller that needs its painter state afterwards
// should save and restore it.
void paintApplicationIcon(QPainter& painter, int side)
{
    paint(painter, *findRecipe(kApplicationIconId, ProgramImage::Icon), QSize(side, side));
}

QCursor programCursor(unsigned id)
{
    const QImage image = cached(id, ProgramImage::Cursor);
    // An id with no cursor in the table falls back to the standard arrow.
    if (image.isNull())
        return QCursor(Qt::ArrowCursor);
    const QImage withAlpha = withKeyTransparent(image);
    // The cache keeps only pixels, so the row is looked up again for its glyph. It can't be null
    // here, because an unknown id has already left with the arrow.
    const Glyph glyph = findRecipe(id, ProgramImage::Cursor)->glyph;
    const bool splitter = glyph == Glyph::SplitVertical || glyph == Glyph::SplitHorizontal;
    const QPixmap pixmap = QPixmap::fromImage(withAlpha);
    // Splitter cursors point with their middle, (16, 16) at 32 x 32, and the drag cursors with the
    // tip of the arrow.
    return splitter ? QCursor(pixmap, image.width() / 2, image.height() / 2) : QCursor(pixmap, 1, 0);
}

} // namespace res
