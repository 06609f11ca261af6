#include "forms/form.h"

#include "forms/windowregistry.h"

#include <QCloseEvent>

namespace forms {

Form::Form(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    // The registry decides when the program ends, not Qt's own rule.
    setAttribute(Qt::WA_QuitOnClose, false);
}

void Form::closeEvent(QCloseEvent *event)
{
    event->accept();
    WindowRegistry::instance().unload(this);
}

} // namespace forms
