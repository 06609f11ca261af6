#include "frmflash.h"

#include "forms/twips.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

frmFlash::frmFlash(QWidget *parent)
    : forms::Form(parent)
{
    setWindowTitle(QStringLiteral("Internet - https://www.parlenta.example/"));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/icon-32.png")));
    // Sizable border with a minimize button and no maximize button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    forms::setClientSize(this, 10935, 6960, false);
}

void frmFlash::load()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
