#include "forms/form.h"

#include "forms/windowregistry.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

namespace forms {

Form::Form(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    // The registry decides when the program ends, not Qt's own rule.
    setAttribute(Qt::WA_QuitOnClose, false);
}

void Form::setUpWindow(const QString &caption, Border border)
{
    setWindowTitle(caption);
    setWindowIcon(QIcon(QStringLiteral(":/pictures/icon-32.png")));
    if (border == Border::FixedSingle)
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                       | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint);
    else
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                       | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                       | Qt::CustomizeWindowHint);
}

void Form::centreOn(const QWidget *owner)
{
    QRect area = owner && owner->isVisible() ? owner->frameGeometry() : QRect();
    if (area.isEmpty() && QGuiApplication::primaryScreen())
        area = QGuiApplication::primaryScreen()->availableGeometry();
    if (!area.isEmpty())
        move(area.center() - rect().center());
}

void Form::closeEvent(QCloseEvent *event)
{
    event->accept();
    WindowRegistry::instance().unload(this);
}

} // namespace forms
