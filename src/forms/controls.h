#pragma once

#include "forms/fonts.h"
#include "forms/twips.h"

#include <QCursor>
#include <QFlags>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <span>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace forms {

// Fore and back colours as colour values (0x00BBGGRR or a system colour).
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

// A window's controls are declared as a table, one row a control, and laid
// out by createControls(). The kinds of control a row can declare:
enum class ControlKind {
    Frame,        // a frame without border that holds other controls
    CaptionFrame, // a frame with a border and a caption
    Label,
    Link,             // a label that opens its address
    TextBox,          // a single line
    MultiLineTextBox, // word-wrapped, with a vertical scroll bar
    Button,
    CheckBox,
    OptionButton,
    ComboBox, // a drop-down list with an edit field; only a pick from the opened list counts
    ListBox,
    PictureBox,
    VerticalScrollBar,
};

enum class ControlSetting {
    Hidden = 1 << 0,
    NoBorder = 1 << 1,       // text boxes
    SingleBorder = 1 << 2,   // picture boxes: a sunken frame around the box
    Centred = 1 << 3,        // the text of text boxes and labels
    Locked = 1 << 4,         // text boxes: read-only
    Selected = 1 << 5,       // option buttons and check boxes: on at start
    Sorted = 1 << 6,         // list boxes keep their entries in order
    AutoSize = 1 << 7,       // picture boxes and labels take their content's size
    PictureButton = 1 << 8,  // picture boxes that work as buttons
    StandardColors = 1 << 9, // the application's colours, whatever the parent's
    NoTabStop = 1 << 10,     // shown and read out, but passed by Tab
};
Q_DECLARE_FLAGS(ControlSettings, ControlSetting)

// Where a created control is kept: the window's member of the control's own
// type (a QLineEdit * for a text box, ...).
class ControlSlot
{
public:
    ControlSlot() = default;
    template <class T> ControlSlot(T **slot)
        : m_slot(slot)
        , m_store(&storeAs<T>)
    {
    }

    // False when the control is not of the member's type.
    bool store(QWidget *control) const { return !m_slot || m_store(m_slot, control); }

private:
    template <class T> static bool storeAs(void *slot, QWidget *control)
    {
        T *typed = qobject_cast<T *>(control);
        *static_cast<T **>(slot) = typed;
        return typed != nullptr;
    }

    void *m_slot = nullptr;
    bool (*m_store)(void *, QWidget *) = nullptr;
};

// One control of a window. Places are in twips from the top left corner of
// the window's client area or of the frame named as the parent; with
// AutoSize only their left and top count. Colours are colour values.
struct ControlSpec
{
    ControlSlot slot;
    const char *name = nullptr; // the control's name, also its object name
    ControlKind kind = ControlKind::Label;
    const char *parent = nullptr; // a frame declared in an earlier row; none: the root
    TwipRect place;
    QString caption; // the text of text boxes and labels, the caption of buttons and frames
    std::optional<quint32> foreColor;
    std::optional<quint32> backColor;
    std::optional<FontSpec> font;
    ControlSettings settings;
    QString picture; // a picture file or resource
    std::optional<QCursor> pointer;
    QString toolTip;
    QString accessibleName; // when the caption cannot name the control
    QString address;        // links: the page or mail address they open
};

// Creates and places a window's controls in the order of the table: later
// rows lie on top of earlier ones and follow them in the keyboard order.
// Controls without an accessible name of their own are named by their
// captions. Rows of a window's table are checked when it is built.
void createControls(QWidget *root, std::span<const ControlSpec> table);

} // namespace forms

Q_DECLARE_OPERATORS_FOR_FLAGS(forms::ControlSettings)
