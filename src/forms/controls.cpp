#include "forms/controls.h"

#include "forms/colorvalue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace forms {

namespace {
// Multi-line text boxes colour only their text area; their scroll bars keep
// the usual look.
bool hasScrollBars(const QWidget *control)
{
    return qobject_cast<const QPlainTextEdit *>(control) != nullptr;
}
} // namespace

void setForeColor(QWidget *control, quint32 foreColor)
{
    QPalette palette = control->palette();
    const QColor color = colorFromValue(foreColor);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::WindowText, color);
    if (!hasScrollBars(control))
        palette.setColor(QPalette::ButtonText, color);
    control->setPalette(palette);
}

void setBackColor(QWidget *control, quint32 backColor)
{
    QPalette palette = control->palette();
    const QColor color = colorFromValue(backColor);
    palette.setColor(QPalette::Base, color);
    if (!hasScrollBars(control)) {
        palette.setColor(QPalette::Window, color);
        palette.setColor(QPalette::Button, color);
        control->setAutoFillBackground(true);
    }
    control->setPalette(palette);
}

void setColors(QWidget *control, quint32 foreColor, quint32 backColor)
{
    setForeColor(control, foreColor);
    setBackColor(control, backColor);
}

void setWindowBackColor(QWidget *window, quint32 backColor)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colorFromValue(backColor));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

void useStandardColors(QWidget *control)
{
    QPalette palette = QApplication::palette();
    // Setting every role explicitly keeps the parent's colours from showing through.
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto colorGroup = QPalette::ColorGroup(group);
            const auto colorRole = QPalette::ColorRole(role);
            palette.setColor(colorGroup, colorRole, palette.color(colorGroup, colorRole));
        }
    }
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

void fitLabelWidth(QWidget *label)
{
    const int needed = label->sizeHint().width();
    if (needed > label->width())
        label->resize(needed, label->height());
}

QLineEdit *createLineBox(QWidget *parent, const TextBoxSettings &settings)
{
    auto *box = new QLineEdit(parent);
    box->setFrame(settings.border);
    box->setReadOnly(settings.locked);
    if (settings.centred)
        box->setAlignment(Qt::AlignCenter);
    return box;
}

QPlainTextEdit *createMultiLineBox(QWidget *parent, const TextBoxSettings &settings)
{
    auto *box = new QPlainTextEdit(parent);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setReadOnly(settings.locked);
    if (!settings.border)
        box->setFrameShape(QFrame::NoFrame);
    // Tab moves the focus on, as in every other control of the window.
    box->setTabChangesFocus(true);
    return box;
}

QString captionWithoutAccessKey(const QString &caption)
{
    QString result;
    result.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            // "&&" stands for one ampersand.
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&'))
                result.append(QLatin1Char('&')), ++i;
            continue;
        }
        result.append(caption.at(i));
    }
    return result;
}

void nameAccessibly(QWidget *control, const QString &name)
{
    control->setAccessibleName(name);
}

void nameControlsByCaption(QWidget *window)
{
    const QList<QWidget *> controls = window->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        if (!control->accessibleName().isEmpty())
            continue;
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            control->setAccessibleName(captionWithoutAccessKey(button->text()));
        else if (auto *label = qobject_cast<QLabel *>(control))
            control->setAccessibleName(captionWithoutAccessKey(label->text()));
        else if (auto *frame = qobject_cast<QGroupBox *>(control))
            control->setAccessibleName(captionWithoutAccessKey(frame->title()));
    }
}

} // namespace forms
