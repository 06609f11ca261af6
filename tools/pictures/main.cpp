// parlenta-pictures: draws every picture the program shows, from code, so the
// repository holds no opaque images and the output is the same on every run.
//
//   parlenta-pictures resources DIR   pictures built into the program
//   parlenta-pictures appearance DIR  thumbnails and backdrop built into the program
//   parlenta-pictures tiles DIR       the background tiles of the Tiles folder
#include "pictures.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Drawing text needs fonts, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: parlenta-pictures resources|appearance|tiles DIR\n");
        return 2;
    }
    const QString &command = args.at(1);
    const QString &dir = args.at(2);
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "parlenta-pictures: cannot create %s\n", qPrintable(dir));
        return 1;
    }
    if (command == QLatin1String("resources")) {
        pictures::writeResourcePictures(dir);
        return 0;
    }
    if (command == QLatin1String("appearance")) {
        pictures::writeAppearancePictures(dir);
        return 0;
    }
    if (command == QLatin1String("tiles")) {
        pictures::writeTilePictures(dir);
        return 0;
    }
    std::fprintf(stderr, "parlenta-pictures: unknown command %s\n", qPrintable(command));
    return 2;
}
