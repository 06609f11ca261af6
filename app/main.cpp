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

#include <optional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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
#ifdef __GLIBC__
    // Large blocks (a character file while it is read, sound, decoded
    // pictures) come straight from the system and go straight back when freed.
    // Left to itself the C library raises this bound to the largest block
    // freed so far, after which such blocks stay in the heap of the thread
    // that made them, where a resting program cannot give them back.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // One heap for every thread. The C library gives each thread that
    // allocates (speech, sound, the display connection) a heap of its own,
    // and the free top of such a heap never goes back to the system; the one
    // main heap is trimmed as a whole once the character rests. The threads
    // allocate little at a time, so sharing one heap costs them nothing that
    // shows.
    mallopt(M_ARENA_MAX, 1);
#endif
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
    registry.registerWindow(QStringLiteral("frmFlash"), loadQuizWindow);
    registry.registerWindow<frmCFonts>();
    registry.registerWindow<frmWallpaper>();
    QObject::connect(&registry, &forms::WindowRegistry::lastWindowClosed, &app, &QApplication::quit,
                     Qt::QueuedConnection);

    forms::exitAtFirstPaintIfAsked(registry.show(QStringLiteral("frmIntro")));
    driveForBenchmarkIfAsked();
    return app.exec();
}
