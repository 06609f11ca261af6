// Parlenta: a flash-card quiz whose questions an animated character reads aloud.
#include "appearance/frmcfonts.h"
#include "appearance/frmwallpaper.h"
#include "forms/firstpaint.h"
#include "forms/fonts.h"
#include "forms/windowregistry.h"
#include "quiz/quizwindow.h"
#include "shell/frmabout.h"
#include "shell/frmintro.h"

#include "benchmarkdriver.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parlenta"));
    QApplication::setApplicationVersion(QStringLiteral(PARLENTA_VERSION));
    // The windows were laid out for an 8.25-point sans-serif default font.
    QApplication::setFont(forms::makeFont({QStringLiteral("MS Sans Serif"), 8.25}));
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
        return quiz::createQuizWindow();
    });
    registry.registerWindow<frmCFonts>();
    registry.registerWindow<frmWallpaper>();
    QObject::connect(&registry, &forms::WindowRegistry::lastWindowClosed, &app, &QApplication::quit,
                     Qt::QueuedConnection);

    forms::exitAtFirstPaintIfAsked(registry.show(QStringLiteral("frmIntro")));
    driveForBenchmarkIfAsked();
    return app.exec();
}
