/*
 * Builds a window's controls from a table of ControlSpec rows and gives them the design's colours,
 * fonts, places and names. createControls walks the rows in order. Each row finds its parent among
 * the controls already made; a single border puts a sunken frame between them. createControl then
 * makes the widget for the row's kind, and applyColors and the font follow. place sizes the
 * control, which is then stored in its window member and recorded by name for later rows. The
 * colour helpers write designColor results into palette roles chosen by the kind of control. After
 * the last row, nameControlsByCaption names whatever the rows left unnamed.
 */
#include "forms/controls.h"

#include "forms/colorvalue.h"
#include "forms/linklabel.h"
#include "forms/lockedlinebox.h"
#include "forms/picklist.h"
#include "forms/picturebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QWidget>

namespace forms {

namespace {
// Multi-line text boxes colour only their text area; their scroll bars keep
// the usual look.
bool hasScrollBars(const QWidget *control)
{
    return qobject_cast<const QPlainTextEdit *>(control) != nullptr;
}

// A check box or an option button keeps its tick square or circle in the
// usual colours, as a greyed square reads as disabled: the back colour lies
// behind its caption only.
bool hasIndicator(const QWidget *control)
{
    return qobject_cast<const QCheckBox *>(control) != nullptr
        || qobject_cast<const QRadioButton *>(control) != nullptr;
}
} // namespace

void setForeColor(QWidget *control, quint32 foreColor)
{
    QPalette palette = control->palette();
    const QColor color = designColor(foreColor);
    // Qt's styles draw edit text from Text, labels and frames from WindowText and buttons from
    // ButtonText, so setting all three lets one call serve any kind.
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::WindowText, color);
    if (!hasScrollBars(control))
        palette.setColor(QPalette::ButtonText, color);
    control->setPalette(palette);
}

void setBackColor(QWidget *control, quint32 backColor)
{
    QPalette palette = control->palette();
    const QColor color = designColor(backColor);
    // Base and Button are left as they were here, so only the area behind the caption takes the
    // new colour.
    if (hasIndicator(control)) {
        palette.setColor(QPalette::Window, color);
        // Filled from the window colour, whatever role the style gives it.
        control->setBackgroundRole(QPalette::Window);
        control->setAutoFillBackground(true);
        control->setPalette(palette);
        return;
    }
    // Base is the field colour of text boxes and lists; other kinds also get Window and Button and
    // fill their own background.
    palette.setColor(QPalette::Base, color);
    if (!hasScrollBars(control)) {
        palette.setColor(QPalette::Window, color);
        palette.setColor(QPalette::Button, color);
        control->setAutoFillBackground(true);
    }
    control->setPalette(palette);
}

void setWindowBackColor(QWidget *window, quint32 backColor)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, designColor(backColor));
    window->setPalette(palette);
    // Auto-fill makes the widget paint its Window colour itself instead of showing what lies
    // behind it.
    window->setAutoFillBackground(true);
}

void useStandardColors(QWidget *control)
{
    // Starts from the application palette, not the control's, so nothing inherited from the parent
    // enters.
    QPalette palette = QApplication::palette();
    // Setting every role explicitly keeps the parent's colours from showing through.
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto colorGroup = QPalette::ColorGroup(group);
            const auto colorRole = QPalette::ColorRole(role);
            // Writing each colour back onto itself marks the role as set on this palette; Qt fills
            // only unset roles from the parent.
            palette.setColor(colorGroup, colorRole, palette.color(colorGroup, colorRole));
        }
    }
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

void fitLabelWidth(QWidget *label)
{
    const int needed = label->sizeHint().width();
    // Only ever widens: a label drawn wider than its text keeps its width, and its height never
    // changes.
    if (needed > label->width())
        label->resize(needed, label->height());
}

QLineEdit *createLineBox(QWidget *parent, const TextBoxSettings &settings)
{
    // A locked single-line box is made as a LockedLineBox, whereas a multi-line box is locked
    // through setReadOnly.
    QLineEdit *box = settings.locked ? new LockedLineBox(parent) : new QLineEdit(parent);
    box->setFrame(settings.border);
    if (settings.centred)
        box->setAlignment(Qt::AlignCenter);
    return box;
}

QPlainTextEdit *createMultiLineBox(QWidget *parent, const TextBoxSettings &settings)
{
    auto *box = new QPlainTextEdit(parent);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Lines wrap at the box's width, so only the vertical bar can be needed; it is shown even when
    // the text fits.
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
    // Each lone ampersand is dropped and each pair kept as one: "Save && &Quit" becomes "Save &
    // Quit"; a trailing single ampersand disappears.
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
    // findChildren searches recursively, so controls inside frames and border frames are reached
    // as well.
    const QList<QWidget *> controls = window->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        // An existing name, from a row's accessibleName or an earlier call, is never replaced, so
        // running this again changes nothing already named.
        if (!control->accessibleName().isEmpty())
            continue;
        // Text boxes, lists and scroll bars match none of these casts and stay unnamed here.
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            control->setAccessibleName(captionWithoutAccessKey(button->text()));
        else if (auto *label = qobject_cast<QLabel *>(control))
            control->setAccessibleName(captionWithoutAccessKey(label->text()));
        else if (auto *frame = qobject_cast<QGroupBox *>(control))
            control->setAccessibleName(captionWithoutAccessKey(frame->title()));
    }
}

namespace {

QWidget *createControl(const ControlSpec &row, QWidget *parent)
{
    const ControlSettings settings = row.settings;
    // Both text-box kinds read these three flags; every other kind ignores them.
    const TextBoxSettings textBox{.border = !settings.testFlag(ControlSetting::NoBorder),
                                  .centred = settings.testFlag(ControlSetting::Centred),
                                  .locked = settings.testFlag(ControlSetting::Locked)};
    switch (row.kind) {
    case ControlKind::Frame:
        // A plain QFrame has no frame shape by default, so it draws no border.
        return new QFrame(parent);
    case ControlKind::CaptionFrame:
        return new QGroupBox(row.caption, parent);
    case ControlKind::Label: {
        auto *label = new QLabel(row.caption, parent);
        if (settings.testFlag(ControlSetting::Centred))
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        return label;
    }
    case ControlKind::Link: {
        auto *link = new LinkLabel(row.caption, row.address, parent);
        if (settings.testFlag(ControlSetting::Centred))
            link->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        return link;
    }
    case ControlKind::TextBox: {
        QLineEdit *box = createLineBox(parent, textBox);
        box->setText(row.caption);
        return box;
    }
    case ControlKind::MultiLineTextBox: {
        QPlainTextEdit *box = createMultiLineBox(parent, textBox);
        box->setPlainText(row.caption);
        return box;
    }
    case ControlKind::Button:
        return new QPushButton(row.caption, parent);
    case ControlKind::CheckBox: {
        auto *check = new QCheckBox(row.caption, parent);
        check->setChecked(settings.testFlag(ControlSetting::Selected));
        return check;
    }
    case ControlKind::OptionButton: {
        auto *option = new QRadioButton(row.caption, parent);
        option->setChecked(settings.testFlag(ControlSetting::Selected));
        return option;
    }
    case ControlKind::ComboBox: {
        auto *combo = new PickList(parent);
        // The user can type into the edit field, but with NoInsert pressing Enter adds no new
        // entry to the list.
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        return combo;
    }
    case ControlKind::ListBox: {
        auto *list = new QListWidget(parent);
        // Sorting is switched on while the list is still empty, so entries fall into order as they
        // are added.
        list->setSortingEnabled(settings.testFlag(ControlSetting::Sorted));
        return list;
    }
    case ControlKind::PictureBox: {
        auto *box = new PictureBox(parent);
        box->setAutoSize(settings.testFlag(ControlSetting::AutoSize));
        box->setButton(settings.testFlag(ControlSetting::PictureButton));
        return box;
    }
    case ControlKind::VerticalScrollBar:
        return new QScrollBar(Qt::Vertical, parent);
    }
    Q_UNREACHABLE();
    return nullptr;
}

// Whether a control of this kind shows a text of its own.
bool showsText(ControlKind kind)
{
    return kind != ControlKind::PictureBox && kind != ControlKind::VerticalScrollBar && kind != ControlKind::Frame;
}

// Picture boxes keep their own back colour; everything else takes it from
// its palette. A control given a back colour and no text colour takes the
// design's text colour for its kind: a desktop's own text colour, light in a
// dark scheme, would vanish on a back colour chosen for dark text.
void applyColors(const ControlSpec &row, QWidget *control)
{
    // Standard colours go in first, so the row's own colours, set next, override them.
    if (row.settings.testFlag(ControlSetting::StandardColors))
        useStandardColors(control);
    // Example: a row with a white back colour and no text colour gets ButtonText if it is a
    // Button, or WindowText if it is a Label; designColor reads both as black from its table.
    if (row.foreColor) {
        setForeColor(control, *row.foreColor);
    } else if (row.backColor && showsText(row.kind)) {
        const bool button = row.kind == ControlKind::Button || row.kind == ControlKind::CheckBox
                         || row.kind == ControlKind::OptionButton;
        setForeColor(control, systemColorValue(button ? ButtonText : WindowText));
    }
    // Picture boxes return before setBackColor, so their palette is left untouched by the back
    // colour.
    if (auto *box = qobject_cast<PictureBox *>(control)) {
        if (row.backColor)
            box->setBackColor(designColor(*row.backColor));
        return;
    }
    if (row.backColor)
        setBackColor(control, *row.backColor);
}

// A single border is a sunken frame at the box's place; the box fills its
// inside and is cut off at its inner edge.
QWidget *borderFor(const ControlSpec &row, QWidget *parent)
{
    // The frame takes the row's place and becomes the control's parent; place() later fits the
    // control into its contents rectangle.
    auto *border = new QFrame(parent);
    border->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    border->setLineWidth(1);
    placeControl(border, row.place);
    return border;
}

void place(const ControlSpec &row, QWidget *control)
{
    if (row.kind == ControlKind::PictureBox && row.settings.testFlag(ControlSetting::SingleBorder)) {
        // The box fills the border's contents rectangle, its inside less the 1-pixel line, so the
        // row's own place is used only by the border.
        control->setGeometry(control->parentWidget()->contentsRect());
        return;
    }
    placeControl(control, row.place);
    // Without AutoSize the row's size stands, except that labels and links may widen to fit their
    // text.
    if (!row.settings.testFlag(ControlSetting::AutoSize)) {
        if (row.kind == ControlKind::Label || row.kind == ControlKind::Link)
            fitLabelWidth(control);
        return;
    }
    if (auto *box = qobject_cast<PictureBox *>(control)) {
        // An auto-sized picture box without a picture keeps the size from the row's place.
        if (box->hasPicture())
            box->resize(box->picture().size());
    } else {
        // Other auto-sized kinds take their size hint, keeping the left and top from the row.
        control->adjustSize();
    }
}

} // namespace

void createControls(QWidget *root, std::span<const ControlSpec> table)
{
    QHash<QString, QWidget *> created;
    for (const ControlSpec &row : table) {
        QWidget *parent = root;
        if (row.parent) {
            // The lookup sees earlier rows only, which is why a parent must come first; an unknown
            // name yields null.
            parent = created.value(QLatin1String(row.parent));
            Q_ASSERT_X(parent, row.name, "a parent must be declared before its controls");
        }
        if (row.settings.testFlag(ControlSetting::SingleBorder))
            parent = borderFor(row, parent);

        QWidget *control = createControl(row, parent);
        // The same name is the key that later rows use to pick this control as their parent.
        control->setObjectName(QLatin1String(row.name));
        applyColors(row, control);
        if (row.font)
            control->setFont(makeFont(*row.font));
        if (!row.picture.isEmpty()) {
            auto *box = qobject_cast<PictureBox *>(control);
            Q_ASSERT_X(box, row.name, "only picture boxes show pictures");
            if (box) {
                box->setPicture(QImage(row.picture));
                // "name@2x.png" beside "name.png" draws it at twice the size.
                const qsizetype dot = row.picture.lastIndexOf(QLatin1Char('.'));
                const QString sharp = row.picture.left(dot) + QStringLiteral("@2x") + row.picture.mid(dot);
                if (dot > 0 && QFile::exists(sharp))
                    box->setSharpPictureFile(sharp);
            }
        }
        if (row.pointer) {
            // A text box shows its pointer over its text area.
            auto *textArea = qobject_cast<QPlainTextEdit *>(control);
            (textArea ? textArea->viewport() : control)->setCursor(*row.pointer);
        }
        // Placed after the font and picture are set, so fitting a label's width and auto-sizing
        // measure the final content.
        place(row, control);
        if (!row.toolTip.isEmpty())
            control->setToolTip(row.toolTip);
        // Set before nameControlsByCaption runs, which then leaves this name in place.
        if (!row.accessibleName.isEmpty())
            nameAccessibly(control, row.accessibleName);
        if (row.settings.testFlag(ControlSetting::Hidden))
            control->hide();
        if (row.settings.testFlag(ControlSetting::NoTabStop))
            control->setFocusPolicy(Qt::NoFocus);

        // A default ControlSlot stores nothing and reports success; a control of the wrong type
        // leaves the member null and returns false.
        const bool stored = row.slot.store(control);
        Q_ASSERT_X(stored, row.name, "the control's kind must match its member's type");
        Q_UNUSED(stored);
        // QHash::insert replaces an existing entry, so a later row with the same name becomes the
        // parent that rows after it find.
        created.insert(QLatin1String(row.name), control);
    }
    // Runs once after every row exists, so the whole tree is named, border frames included.
    nameControlsByCaption(root);
}

} // namespace forms
