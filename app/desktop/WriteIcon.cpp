// Writes the program's icon for the desktop, laid out as an icon theme's folders are:
// FOLDER/NxN/apps/volmara.png for every size named, drawn afresh at that size (a scaled copy of
// one picture blurs or turns blocky), and FOLDER/scalable/apps/volmara.svg, the same drawing as
// a vector picture. Usage: volmara_icon FOLDER SIZE...
#include <charconv>
#include <cstdio>
#include <string_view>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "res/ProgramImages.h"

namespace {

constexpr const char* kName = "volmara";
// The side of the vector picture's own coordinates; any side draws the same shapes.
constexpr int kScalableSide = 256;

bool writePng(const QString& root, int side)
{
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(side);
    const QImage icon = res::applicationIcon(side);
    return QDir().mkpath(folder) && !icon.isNull() && icon.size() == QSize(side, side)
        && icon.save(QStringLiteral("%1/%2.png").arg(folder, kName), "PNG");
}

bool writeSvg(const QString& root)
{
    const QString folder = root + "/scalable/apps";
    if (!QDir().mkpath(folder)) return false;
    QSvgGenerator svg;
    svg.setFileName(QStringLiteral("%1/%2.svg").arg(folder, kName));
    svg.setSize(QSize(kScalableSide, kScalableSide));
    svg.setViewBox(QRect(0, 0, kScalableSide, kScalableSide));
    svg.setTitle("Volmara");
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    res::paintApplicationIcon(painter, kScalableSide);
    return painter.end();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const std::string_view text(argv[i]);
        int side = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
        if (error != std::errc() || end != text.data() + text.size() || side <= 0 || side > 1024) {
            std::fprintf(stderr, "%s: not an icon size: %s\n", argv[0], argv[i]);
            return 2;
        }
        if (!writePng(root, side)) {
            std::fprintf(stderr, "%s: could not write the %dx%d icon under %s\n", argv[0], side, side, argv[1]);
            return 1;
        }
    }
    if (!writeSvg(root)) {
        std::fprintf(stderr, "%s: could not write the scalable icon under %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
