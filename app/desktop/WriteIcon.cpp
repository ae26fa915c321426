// Writes the program's icon (the main window's own picture, its colour key made transparent)
// as a PNG for the desktop entry. Usage: volmara_icon OUT.png
#include <QGuiApplication>
#include <QImage>

#include "res/ProgramImages.h"

int main(int argc, char** argv)
{
    if (argc != 2) return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QImage icon = res::programIcon(102).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if ((icon.pixel(x, y) & 0xFFFFFF) == 0xFF00FF) icon.setPixel(x, y, 0);
    return !icon.isNull() && icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::FastTransformation).save(argv[1], "PNG") ? 0 : 1;
}
