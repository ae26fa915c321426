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
    const QImage icon = res::applicationIcon();
    return !icon.isNull() && icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::FastTransformation).save(argv[1], "PNG") ? 0 : 1;
}
