/*
 * Supplies accessible interfaces for this program's widgets through a factory that Qt consults
 * before its own. programInterface tests a widget against these classes in a fixed order and wraps
 * the first match in an interface built on QAccessibleWidget. The interfaces read every answer
 * live from the widget; none keeps state of its own. Their actions go through the widget's click
 * or open, so handlers run as they would for mouse or keyboard. The line-box interface also
 * implements the text and editable-text interfaces, hiding the text of password-style boxes.
 */
#include "forms/accessibility.h"

#include "forms/controls.h"
#include "forms/form.h"
#include "forms/linklabel.h"
#include "forms/notice.h"
#include "forms/picturebox.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QValidator>

namespace forms {

namespace {

// Extra action name offered by links beside Press; both do the same.
const QString JumpAction = QStringLiteral("Jump");

// A window: a frame or a dialog. Qt names a window by its caption already.
class WindowInterface : public QAccessibleWidget
{
public:
    WindowInterface(QWidget *window, QAccessible::Role role)
        : QAccessibleWidget(window, role)
    {
    }

    // Only a message box's Description is replaced; every other text and window uses Qt's answer.
    QString text(QAccessible::Text t) const override
    {
        // A message box's text is what the user has to hear.
        if (t == QAccessible::Description) {
            if (auto *box = qobject_cast<QMessageBox *>(widget()))
                return box->text();
        }
        return QAccessibleWidget::text(t);
    }
};

// A picture box: a push button when it is used as one, else a picture.
class PictureBoxInterface : public QAccessibleWidget
{
public:
    // The role is picked once, from isButton when the interface is created.
    explicit PictureBoxInterface(PictureBox *box)
        : QAccessibleWidget(box, box->isButton() ? QAccessible::Button : QAccessible::Graphic)
    {
    }

    PictureBox *box() const { return static_cast<PictureBox *>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = box()->isDown();
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        // Press is listed first, and only while the box acts as a button and is enabled; the base
        // actions follow.
        if (box()->isButton() && box()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        // The conditions are checked again, so Press on a disabled or non-button box falls through
        // to the base class.
        if (actionName == pressAction() && box()->isButton() && box()->isEnabled()) {
            box()->click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

// A link label: Press and Jump both open its address.
class LinkInterface : public QAccessibleWidget
{
public:
    explicit LinkInterface(LinkLabel *link)
        : QAccessibleWidget(link, QAccessible::Link)
    {
    }

    LinkLabel *link() const { return static_cast<LinkLabel *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            const QString name = widget()->accessibleName();
            // An explicit accessible name wins; otherwise the link's visible text names it.
            return name.isEmpty() ? link()->text() : name;
        }
        case QAccessible::Value:
            // The address, not the text, is reported as the link's value.
            return link()->address();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        // Traversed reports whether the link has already been opened.
        s.traversed = link()->hasBeenOpened();
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (link()->isEnabled())
            names << pressAction() << JumpAction;
        return names + QAccessibleWidget::actionNames();
    }

    QString localizedActionDescription(const QString &actionName) const override
    {
        if (actionName == pressAction() || actionName == JumpAction)
            return QObject::tr("Opens %1").arg(link()->address());
        return QAccessibleWidget::localizedActionDescription(actionName);
    }

    void doAction(const QString &actionName) override
    {
        if ((actionName == pressAction() || actionName == JumpAction) && link()->isEnabled()) {
            link()->open();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

// A check box or an option button. Qt's own Toggle flips the state without
// the click the handlers listen to; here Toggle and Press are the click a
// mouse or Space gives, so the handler runs exactly once.
class CheckableInterface : public QAccessibleWidget
{
public:
    // The role is RadioButton for a QRadioButton and CheckBox for anything else.
    explicit CheckableInterface(QAbstractButton *button)
        : QAccessibleWidget(button, qobject_cast<QRadioButton *>(button) ? QAccessible::RadioButton
                                                                         : QAccessible::CheckBox)
    {
    }

    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? captionWithoutAccessKey(button()->text()) : name;
        }
        case QAccessible::Accelerator: {
            // QKeySequence::mnemonic reads the letter after '&' in the caption, so "&Yes" gives
            // Alt+Y in the platform's notation.
            const QKeySequence key = QKeySequence::mnemonic(button()->text());
            return key.toString(QKeySequence::NativeText);
        }
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        s.pressed = button()->isDown();
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (button()->isEnabled())
            names << toggleAction() << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        // click() emits the button's clicked signal and changes its check state in one step.
        if ((actionName == toggleAction() || actionName == pressAction()) && button()->isEnabled()) {
            button()->click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

// A one-line box. Qt's own interface for it gives each character a
// text-attribute run of its own that ends where it starts; Orca joins such
// runs into the line it speaks and so left out the last character ("Section
// C" was read "Section", question 120 "12", a typed file name lost its last
// letter). Here the whole text is one run; the rest is what Qt's interface
// gives, a password's text hidden as there, and a locked box cannot be
// changed through the bus.
class LineBoxInterface : public QAccessibleWidget,
                         public QAccessibleTextInterface,
                         public QAccessibleEditableTextInterface
{
public:
    explicit LineBoxInterface(QLineEdit *box)
        : QAccessibleWidget(box, QAccessible::EditableText)
    {
    }

    QLineEdit *box() const { return static_cast<QLineEdit *>(widget()); }
    // Only Normal echo counts as shown; Password, NoEcho and PasswordEchoOnEdit all hide the text.
    bool shown() const { return box()->echoMode() == QLineEdit::Normal; }

    // Without these casts the bridge would see no text interfaces, since QAccessibleWidget alone
    // offers none.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        QString result;
        // A hidden value becomes one '*' per character, so "abc" reads "***"; NoEcho gives nothing
        // and falls back to the base text.
        if (t == QAccessible::Value) {
            if (shown())
                result = box()->text();
            else if (box()->echoMode() != QLineEdit::NoEcho)
                result = QString(box()->text().size(), QLatin1Char('*'));
        }
        if (result.isEmpty())
            result = QAccessibleWidget::text(t);
        // An empty description falls back to the placeholder, which is often all that says what
        // the box is for.
        if (result.isEmpty() && t == QAccessible::Description)
            result = box()->placeholderText();
        return result;
    }

    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        if (box()->isReadOnly())
            return;
        QString newText = text;
        int position = 0;
        // validate may rewrite newText, and only an Acceptable result is applied; Intermediate and
        // Invalid text leave the box unchanged.
        if (box()->validator() && box()->validator()->validate(newText, position) != QValidator::Acceptable)
            return;
        box()->setText(newText);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = box()->isReadOnly();
        s.editable = !s.readOnly;
        s.passwordEdit = !shown();
        s.selectableText = true;
        return s;
    }

    // A line box has at most one selection, index 0; with none, both offsets are 0.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !box()->hasSelectedText())
            return;
        *startOffset = box()->selectionStart();
        *endOffset = box()->selectionEnd();
    }

    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            box()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        // QLineEdit takes a start and a length, so offsets 2 to 5 select 3 characters from 2.
        if (selectionIndex == 0)
            box()->setSelection(startOffset, endOffset - startOffset);
    }

    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }

    QString text(int startOffset, int endOffset) const override
    {
        const QString whole = box()->text();
        // Hidden text yields nothing. mid clamps an end past the text, so (3, 99) on "abcde" gives
        // "de".
        if (!shown() || startOffset < 0 || endOffset < startOffset || startOffset > whole.size())
            return {};
        return whole.mid(startOffset, endOffset - startOffset);
    }

    int characterCount() const override { return int(box()->text().size()); }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override
    {
        if (!shown()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        // Qt's default boundary logic works on text() and characterCount(); only the caret marker
        // is turned into a real offset first.
        return QAccessibleTextInterface::textBeforeOffset(caretFor(offset), boundaryType, startOffset, endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override
    {
        if (!shown()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        return QAccessibleTextInterface::textAfterOffset(caretFor(offset), boundaryType, startOffset, endOffset);
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override
    {
        if (!shown()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        return QAccessibleTextInterface::textAtOffset(caretFor(offset), boundaryType, startOffset, endOffset);
    }

    // On the screen, from where the caret stands: the box aligns and scrolls
    // its text itself.
    QRect characterRect(int offset) const override
    {
        const QString shownText = box()->displayText();
        if (offset < 0 || offset >= shownText.size())
            return {};
        const QFontMetrics metrics(box()->font());
        const QRect caret = box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int start = caret.center().x() - metrics.horizontalAdvance(shownText.left(box()->cursorPosition()));
        const QRect inBox(start + metrics.horizontalAdvance(shownText.left(offset)), caret.top(),
                          metrics.horizontalAdvance(shownText.mid(offset, 1)), caret.height());
        return QRect(box()->mapToGlobal(inBox.topLeft()), inBox.size());
    }

    // Scans every character's rectangle in order and returns the first hit, or -1.
    int offsetAtPoint(const QPoint &point) const override
    {
        const int count = characterCount();
        for (int offset = 0; offset < count; ++offset) {
            if (characterRect(offset).contains(point))
                return offset;
        }
        return -1;
    }

    // Moving the caret to the end, then the start, makes the box scroll to bring both into view
    // and leaves the caret at the start.
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        box()->setCursorPosition(endIndex);
        box()->setCursorPosition(startIndex);
    }

    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        const int count = characterCount();
        // An offset equal to the count is allowed, because it names the position after the last
        // character.
        if (offset < 0 || offset > count) {
            *startOffset = *endOffset = -1;
            return {};
        }
        *startOffset = 0;
        *endOffset = count;
        return {};
    }

    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        const QString whole = box()->text();
        // Deletion and insertion both arrive here. A read-only box or a bad start is ignored,
        // while an end past the text is clamped by QString::replace.
        if (box()->isReadOnly() || startOffset < 0 || endOffset < startOffset || startOffset > whole.size())
            return;
        box()->setText(QString(whole).replace(startOffset, endOffset - startOffset, text));
    }

private:
    // -2 stands for the caret.
    int caretFor(int offset) const { return offset == -2 ? box()->cursorPosition() : offset; }
};

// The first matching class wins, so the tests keep this order. The class-name argument is unused,
// and nullptr leaves the object to Qt's own factories.
QAccessibleInterface *programInterface(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (auto *box = qobject_cast<PictureBox *>(widget))
        return new PictureBoxInterface(box);
    if (auto *link = qobject_cast<LinkLabel *>(widget))
        return new LinkInterface(link);
    if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget))
        return new CheckableInterface(static_cast<QAbstractButton *>(widget));
    // A spin box's own line is read through the spin box, as Qt does.
    if (auto *box = qobject_cast<QLineEdit *>(widget); box && box->objectName() != QLatin1String("qt_spinbox_lineedit"))
        return new LineBoxInterface(box);
    if (auto *notice = qobject_cast<Notice *>(widget))
        return new QAccessibleWidget(notice, QAccessible::Notification);
    if (auto *form = qobject_cast<Form *>(widget))
        return new WindowInterface(form, form->isDialog() ? QAccessible::Dialog : QAccessible::Window);
    if (qobject_cast<QMessageBox *>(widget))
        return new WindowInterface(widget, QAccessible::Dialog);
    return nullptr;
}

} // namespace

// Must run before these widgets are first queried, because Qt keeps the interface it made for an
// object.
void installAccessibility()
{
    // Qt asks the factories installed last first, so these come before its own.
    QAccessible::installFactory(&programInterface);
}

} // namespace forms
