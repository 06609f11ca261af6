#pragma once

#include "forms/fonts.h"

#include <QString>
#include <QtGlobal>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace forms {

// Fore and back colours as colour values (0x00BBGGRR or a system colour).
void setColors(QWidget *control, quint32 foreColor, quint32 backColor);
void setForeColor(QWidget *control, quint32 foreColor);
void setBackColor(QWidget *control, quint32 backColor);
// A window's own background colour, leaving its controls' colours alone.
void setWindowBackColor(QWidget *window, quint32 backColor);
// Gives a control the application's standard colours, whatever colours its
// parent has: Qt passes a parent's colours on to its children otherwise.
void useStandardColors(QWidget *control);
// Widens a label that its text would overflow: substitute fonts can be wider
// than the fonts a layout was drawn for.
void fitLabelWidth(QWidget *label);

struct TextBoxSettings
{
    bool border = true;
    bool centred = false;
    bool locked = false;
};

// Single-line and multi-line (word-wrapped, vertical scroll bar) text boxes.
QLineEdit *createLineBox(QWidget *parent, const TextBoxSettings &settings);
QPlainTextEdit *createMultiLineBox(QWidget *parent, const TextBoxSettings &settings);

// Every control that a screen reader cannot name from its own text gets an
// accessible name here; buttons and check boxes are named by their captions
// without the access-key ampersand, labels by their text.
void nameAccessibly(QWidget *control, const QString &name);
void nameControlsByCaption(QWidget *window);
QString captionWithoutAccessKey(const QString &caption);

} // namespace forms
