// Saves a PNG of an X server's screen, or of the part a window covers: the whole-program test's
// camera. Usage: volmara_xshot [--settled] OUT.png [X Y WIDTH HEIGHT]. With --settled the part is
// taken again until two pictures in a row are the same (a window just shown may still show what
// lay under it until its program paints it), for a bounded while; the last one is saved. Exit code
// 0 when the picture was saved, 2 when it is one colour only (a blank window), 1 on failure.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

namespace {

// A settled shot compares pictures taken this far apart, at most this many times (two seconds);
// a grab is cheap next to the start of a shot.
constexpr unsigned long kSettleIntervalMs = 50;
constexpr int kSettleTries = 40;

bool isBlank(const QImage& image)
{
    if (image.isNull()) return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first) return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool settled = argc > 1 && std::strcmp(argv[1], "--settled") == 0;
    char** const args = argv + (settled ? 1 : 0);
    const int count = argc - (settled ? 1 : 0);
    if (count != 2 && count != 6) {
        std::fprintf(stderr, "usage: %s [--settled] OUT.png [X Y WIDTH HEIGHT]\n", argv[0]);
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 1;
    const auto grab = [&] {
        return (count == 6 ? screen->grabWindow(0, std::atoi(args[2]), std::atoi(args[3]), std::atoi(args[4]),
                                                std::atoi(args[5]))
                           : screen->grabWindow(0))
            .toImage();
    };
    QImage image = grab();
    for (int tries = 0; settled && tries < kSettleTries; ++tries) {
        QThread::msleep(kSettleIntervalMs);
        QImage again = grab();
        if (again == image) break;
        image = std::move(again);
    }
    if (image.isNull() || !image.save(args[1], "PNG")) return 1;
    return isBlank(image) ? 2 : 0;
}
