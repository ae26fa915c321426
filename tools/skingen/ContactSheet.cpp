// Renders every bitmap family of a skin onto one PNG: per family a title, the family's pages
// and strips as they look with every element in its first (unlit) face, the other backgrounds,
// and every distinct picture of the family, small ones enlarged.
//
//   skin_contact_sheet_tool <skins folder> <skin name> <out.png>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "ui/platform/Dc.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/SkinKeys.h"

namespace {

constexpr int kSheetWidth = 1800;
constexpr int kMargin = 12;
constexpr int kTileScale = 3;
constexpr int kSmallPicture = 40;
const QColor kSheetColour(250, 251, 252);
const QColor kInk(31, 45, 61);

struct Element {
    const ui::SkinKey* key;
    QImage bitmap;
    ui::Rect rect;
};

bool isNormalBackground(std::string_view key) { return key.ends_with("Backgrnd"); }
bool isBackground(std::string_view key) { return key.find("Backgrnd") != std::string_view::npos; }

// A picture with the colour key made transparent, as the widgets draw it.
QImage keyed(const QImage& bitmap)
{
    QImage image(bitmap.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    ui::Dc dc(&image);
    ui::CBitmapPool::makeMaskedBitmap(dc, 0, 0, bitmap.width(), bitmap.height(), bitmap, 0, 0, ui::kColourKey);
    return image;
}

// The start of the keys of the background's block: its name up to its second capital
// ("ChR" for "ChRightBackgrnd", which also takes "ChRRight..." and "ChRigth..."; "Channel" for
// "ChannelBackgrnd").
std::string_view blockPrefix(std::string_view backgroundKey)
{
    const std::string_view stem = backgroundKey.substr(0, backgroundKey.find("Backgrnd"));
    for (std::size_t i = 1; i < stem.size(); ++i)
        if (stem[i] >= 'A' && stem[i] <= 'Z')
            return stem.substr(0, i + 1);
    return stem;
}

// A page or strip with every element of its block drawn in the first face given for its
// position.
QImage composed(const Element& background, const std::vector<Element>& elements)
{
    const std::string_view prefix = blockPrefix(background.key->key);
    QImage image = background.bitmap.convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&image);
    std::set<std::pair<int, int>> drawn;
    for (const Element& element : elements) {
        if (element.bitmap.isNull() || isBackground(element.key->key) || !element.key->key.starts_with(prefix))
            continue;
        if (!drawn.insert({element.rect.left, element.rect.top}).second)
            continue;
        painter.drawImage(element.rect.left, element.rect.top, keyed(element.bitmap));
    }
    return image;
}

// Lays images out left to right in rows, small ones enlarged by zoom; returns the height used.
int flow(QPainter* painter, const std::vector<QImage>& images, int top, int zoom, int gap)
{
    int x = kMargin, y = top, rowHeight = 0;
    for (const QImage& image : images) {
        const int scale = image.width() <= kSmallPicture && image.height() <= kSmallPicture ? zoom : 1;
        const int w = image.width() * scale, h = image.height() * scale;
        if (x + w > kSheetWidth - kMargin && x > kMargin) {
            x = kMargin;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        if (painter) {
            painter->fillRect(x - 1, y - 1, w + 2, h + 2, QColor(220, 226, 232));
            painter->drawImage(QRect(x, y, w, h), image);
        }
        x += w + gap;
        rowHeight = std::max(rowHeight, h);
    }
    return y + rowHeight - top;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <skins folder> <skin name> <out.png>\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    ui::CBitmapPool pool;
    pool.setSkinsFolder(argv[1]);
    if (!pool.loadSkin(argv[2])) {
        std::fprintf(stderr, "the skin %s in %s is refused\n", argv[2], argv[1]);
        return 1;
    }

    std::map<std::string_view, std::vector<Element>> families;
    std::vector<std::string_view> order;
    for (const ui::SkinKey& key : ui::bitmapKeys()) {
        Element element{&key, {}, {}};
        element.bitmap = pool.getBitmap(key.id, &element.rect);
        if (!families.count(key.family))
            order.push_back(key.family);
        families[key.family].push_back(element);
    }

    struct Section {
        std::string title;
        std::vector<QImage> pages, tiles;
    };
    std::vector<Section> sections;
    for (std::string_view family : order) {
        const auto& elements = families[family];
        Section section;
        std::set<qint64> seen;
        for (const Element& element : elements) {
            if (element.bitmap.isNull() || !seen.insert(element.bitmap.cacheKey()).second)
                continue;
            if (isNormalBackground(element.key->key))
                section.pages.push_back(composed(element, elements));
            else if (isBackground(element.key->key))
                section.pages.push_back(element.bitmap);
            else
                section.tiles.push_back(keyed(element.bitmap));
        }
        if (section.pages.empty() && section.tiles.empty())
            continue;
        section.title = std::string(family) + "  (ids " + std::to_string(elements.front().key->id) + "-" +
                        std::to_string(elements.back().key->id) + ", " + std::to_string(elements.size()) +
                        " keys, " + std::to_string(seen.size()) + " pictures)";
        sections.push_back(std::move(section));
    }

    constexpr int kTitleHeight = 22;
    int height = kMargin;
    for (const Section& section : sections)
        height += kTitleHeight + flow(nullptr, section.pages, 0, 1, 10) + 8 +
                  flow(nullptr, section.tiles, 0, kTileScale, 6) + 2 * kMargin;

    QImage sheet(kSheetWidth, height, QImage::Format_ARGB32);
    sheet.fill(kSheetColour);
    QPainter painter(&sheet);
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    int y = kMargin;
    for (const Section& section : sections) {
        painter.setPen(kInk);
        painter.drawText(kMargin, y + 15, QString::fromStdString(section.title));
        y += kTitleHeight;
        y += flow(&painter, section.pages, y, 1, 10) + 8;
        y += flow(&painter, section.tiles, y, kTileScale, 6) + kMargin;
        painter.fillRect(0, y, kSheetWidth, 1, QColor(200, 210, 220));
        y += kMargin;
    }
    painter.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
