/*
 * Shows a modal box with only OK, unless a handler is set. In that case the text goes to the
 * handler and no box appears.
 */
#include "forms/messagebox.h"

#include <QMessageBox>

namespace forms {

namespace {
MessageBoxHandler &handler()
{
    static MessageBoxHandler current;
    return current;
}
} // namespace

void MsgBox(QWidget *parent, const QString &text)
{
    if (handler()) {
        handler()(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(ProgramTitle), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

void setMessageBoxHandler(MessageBoxHandler newHandler)
{
    handler() = std::move(newHandler);
}

} // namespace forms
