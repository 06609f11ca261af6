#include "forms/form.h"

#include "forms/accessibility.h"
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

// Tab reaches a group of option buttons once; the focus then lands on the
// selected option of the group, from where the arrow keys switch it.
class OptionGroupFocus : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        auto *option = static_cast<QRadioButton *>(watched);
        if ((reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) || option->isChecked())
            return false;
        for (QRadioButton *sibling : option->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly)) {
            if (sibling != option && sibling->autoExclusive() && sibling->isChecked() && sibling->isEnabled()
                && sibling->isVisible()) {
                sibling->setFocus(reason);
                break;
            }
        }
        return false;
    }
};

} // namespace

Form::Form(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    // The registry decides when the program ends, not Qt's own rule.
    setAttribute(Qt::WA_QuitOnClose, false);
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

QAbstractButton *Form::cancelButton() const
{
    return m_cancelButton;
}

bool Form::event(QEvent *event)
{
    if (event->type() == QEvent::Polish) {
        // Outside a dialog a push button leaves Return alone; made an
        // automatic default it presses itself on Return as on Space, so
        // every window answers Return alike.
        for (QPushButton *button : findChildren<QPushButton *>())
            button->setAutoDefault(true);
        auto *optionGroupFocus = new OptionGroupFocus(this);
        for (QRadioButton *option : findChildren<QRadioButton *>()) {
            if (option->autoExclusive())
                option->installEventFilter(optionGroupFocus);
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
