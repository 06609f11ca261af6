// Parlenta: a flash-card quiz whose questions an animated character reads aloud.
#include "appearance/frmcfonts.h"
#include "appearance/frmwallpaper.h"
#include "forms/firstpaint.h"
#include "forms/windowregistry.h"
#include "shell/frmabout.h"
#include "shell/frmintro.h"

#include "benchmarkdriver.h"
#include "quizloader.h"
#include "toolcommandline.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <optional>

namespace {

const char ProgramName[] = "parlenta";

QString description()
{
    return QStringLiteral("A flash-card quiz whose questions an animated character reads aloud.\n"
                          "Qt's own options, such as -platform or -style, are understood too.");
}

// --help and --version answer before any window system starts, so they
// work on a text console too.
std::optional<int> answerHelpOrVersion(int argc, char *argv[])
{
    const QStringList arguments = toolcli::arguments(argc, argv);
    QCommandLineParser parser;
    toolcli::prepare(parser, description());
    parser.parse(arguments);
    if (!parser.isSet(QStringLiteral("help")) && !parser.isSet(QStringLiteral("version")))
        return std::nullopt;
    return toolcli::parse(parser, QString::fromLatin1(ProgramName), arguments);
}

} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<int> done = answerHelpOrVersion(argc, argv))
        return *done;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parlenta"));
    QApplication::setApplicationVersion(QStringLiteral(PARLENTA_VERSION));
    // Wayland matches the windows to the desktop entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(PARLENTA_APP_ID));
    {
        // What is left once Qt has taken its own options must be nothing.
        QCommandLineParser parser;
        toolcli::prepare(parser, description());
        if (const std::optional<int> done =
                toolcli::parse(parser, QString::fromLatin1(ProgramName), QCoreApplication::arguments()))
            return *done;
        if (!parser.positionalArguments().isEmpty())
            return toolcli::usageError(parser, QString::fromLatin1(ProgramName),
                                       QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    }
    // The program ends when its last window closes; the character's own
    // windows do not count, so the window registry decides.
    QApplication::setQuitOnLastWindowClosed(false);

    auto &registry = forms::WindowRegistry::instance();
    registry.registerWindow<frmIntro>();
    registry.registerWindow<FrmAbout>();
    registry.registerWindow(QStringLiteral("frmFlash"), [] {
        // The program's own windows carry their icon; the quiz brings windows
        // that do not (the character, its balloon, message boxes), which take
        // the application's. It is set here rather than at start-up, where
        // decoding it would only delay the terms window. Window decorations
        // and task bars show at most 64 pixels.
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/icon-64.png")));
        return loadQuizWindow();
    });
    registry.registerWindow<frmCFonts>();
    registry.registerWindow<frmWallpaper>();
    QObject::connect(&registry, &forms::WindowRegistry::lastWindowClosed, &app, &QApplication::quit,
                     Qt::QueuedConnection);

    forms::exitAtFirstPaintIfAsked(registry.show(QStringLiteral("frmIntro")));
    driveForBenchmarkIfAsked();
    return app.exec();
}
