#include "forms/form.h"

#include "forms/accessibility.h"
#include "forms/fonts.h"
#include "forms/windowregistry.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

namespace forms {

namespace {

// Tab reaches a group of option buttons once, on its selected option, from
// where the arrow keys switch it: only the selected option of a group is a
// Tab stop, so Tab and Shift+Tab both leave the group in one step.
void followSelection(QRadioButton *option)
{
    option->setFocusPolicy(option->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

} // namespace

Form::Form(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    // The registry decides when the program ends, not Qt's own rule.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The windows were laid out for an 8.25-point sans-serif font; their
    // controls take it from the window. The platform's own dialogs and
    // message boxes keep the desktop's font.
    setFont(makeFont({QStringLiteral("MS Sans Serif"), 8.25}));
    installAccessibility();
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

namespace forms {

void Form::setCancelButton(QAbstractButton *button)
{
    m_cancelButton = button;
}

bool Form::event(QEvent *event)
{
    if (event->type() == QEvent::Polish) {
        // Outside a dialog a push button leaves Return alone; made an
        // automatic default it presses itself on Return as on Space, so
        // every window answers Return alike.
        for (QPushButton *button : findChildren<QPushButton *>())
            button->setAutoDefault(true);
        for (QRadioButton *option : findChildren<QRadioButton *>()) {
            if (!option->autoExclusive())
                continue;
            followSelection(option);
            connect(option, &QRadioButton::toggled, option, [option] { followSelection(option); });
        }
    }
    return QWidget::event(event);
}

void Form::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_cancelButton
        && m_cancelButton->isEnabled()) {
        m_cancelButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace forms
