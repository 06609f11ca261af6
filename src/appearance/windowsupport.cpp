#include "appearance/windowsupport.h"

#include "forms/colorvalue.h"
#include "forms/form.h"
#include "forms/windowregistry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace appearance {

void setWindowBackColor(QWidget *window, quint32 color)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, forms::colorFromValue(color));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

void centreOnOwner(QWidget *window)
{
    const QWidget *owner = forms::WindowRegistry::instance().find(QStringLiteral("frmFlash"));
    QRect area = owner && owner->isVisible() ? owner->frameGeometry() : QRect();
    if (area.isEmpty() && QGuiApplication::primaryScreen())
        area = QGuiApplication::primaryScreen()->availableGeometry();
    if (!area.isEmpty())
        window->move(area.center() - window->rect().center());
}

} // namespace appearance
