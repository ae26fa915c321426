#include "ui/platform/GdiFont.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QString>

namespace ui {

namespace {

constexpr int kDotsPerInch = 96;
constexpr int kDefaultCharHeight = 13;
const QString kBoldSuffix = QStringLiteral(" bold");

} // namespace

int heightFromPoints(int points)
{
    // Rounded to nearest, as the usual multiply-then-divide helper does.
    const long product = static_cast<long>(points) * kDotsPerInch;
    const long rounded = product >= 0 ? (product + 36) / 72 : (product - 36) / 72;
    return -static_cast<int>(rounded);
}

QFont toQFont(const GdiFont& request)
{
    QString family = QString::fromStdString(request.face);
    int weight = request.weight > 0 ? request.weight : 400;
    if (family.endsWith(kBoldSuffix, Qt::CaseInsensitive)) {
        family.chop(kBoldSuffix.size());
        weight = 700;
    }
    QFont font(family);
    // Unknown faces fall back to the sans-serif family, as the font mapper does.
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    font.setItalic(request.italic);
    font.setUnderline(request.underline);

    if (request.height < 0) {
        font.setPixelSize(-request.height);
    } else {
        const int cell = request.height > 0 ? request.height : kDefaultCharHeight;
        // A cell height holds ascent and descent: find the size whose cell comes closest.
        font.setPixelSize(cell);
        const double measured = QFontMetricsF(font).height();
        if (measured > 0)
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(cell * cell / measured))));
    }
    return font;
}

} // namespace ui
