#include "forms/lockedlinebox.h"

#include <QFocusEvent>

namespace forms {

LockedLineBox::LockedLineBox(QWidget *parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
}

// Qt selects a box's whole text when Tab brings the focus. A box that is
// only read keeps its text unselected and its caret where it was, so a
// screen reader hears of the focus first and reads the text plainly, not as
// a selection: a selection made (or the caret moved) while the focus
// arrives reaches Orca before the focus does, and it then said nothing.
void LockedLineBox::focusInEvent(QFocusEvent *event)
{
    QFocusEvent arrived(event->type(), Qt::OtherFocusReason);
    QLineEdit::focusInEvent(&arrived);
}

} // namespace forms
