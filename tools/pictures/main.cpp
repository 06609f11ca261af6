// parlenta-pictures: draws every picture the program shows, from code, so the
// repository holds no opaque images and the output is the same on every run.
//
//   parlenta-pictures resources DIR   pictures built into the program
//   parlenta-pictures appearance DIR  thumbnails and backdrop built into the program
//   parlenta-pictures tiles DIR       the background tiles of the Tiles folder
//   parlenta-pictures icons DIR       the icon for desktop menus, in every size
#include "pictures.h"
#include "toolcommandline.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <functional>
#include <map>

int main(int argc, char *argv[])
{
    const QString tool = QStringLiteral("parlenta-pictures");

    QCommandLineParser parser;
    toolcli::prepare(parser, QStringLiteral("Draws the pictures of Parlenta into the folder DIR.\n"
                                            "resources   the pictures built into the program\n"
                                            "appearance  the tile thumbnails and the fonts window's backdrop\n"
                                            "tiles       the background tiles 1.jpg to 28.jpg\n"
                                            "icons       the desktop icon, icon-16.png to icon-256.png"));
    parser.addPositionalArgument(QStringLiteral("what"), QStringLiteral("resources, appearance, tiles or icons."));
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("The folder to write into."));
    // The arguments are checked before the window system starts, which may
    // have something to say on standard error of its own.
    if (const std::optional<int> done = toolcli::parse(parser, tool, toolcli::arguments(argc, argv)))
        return *done;

    const std::map<QString, std::function<void(const QString &)>> writers = {
        {QStringLiteral("resources"), pictures::writeResourcePictures},
        {QStringLiteral("appearance"), pictures::writeAppearancePictures},
        {QStringLiteral("tiles"), pictures::writeTilePictures},
        {QStringLiteral("icons"), pictures::writeDesktopIcons},
    };
    const QStringList args = parser.positionalArguments();
    if (args.size() != 2)
        return toolcli::usageError(parser, tool, QStringLiteral("give what to draw and the folder DIR"));
    const auto writer = writers.find(args.at(0));
    if (writer == writers.end())
        return toolcli::usageError(parser, tool, QStringLiteral("unknown picture set %1").arg(args.at(0)));
    const QString &dir = args.at(1);
    if (const binary::ErrorOr<void> name = toolcli::checkOutputName(dir); !name)
        return toolcli::usageError(parser, tool, name.errorMessage());
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "parlenta-pictures: cannot create %s\n", qPrintable(dir));
        return toolcli::ExitFailed;
    }
    // Drawing text needs fonts, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    writer->second(dir);
    return toolcli::ExitOk;
}
