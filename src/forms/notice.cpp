#include "forms/notice.h"

#include <QAccessible>
#include <QTimer>

namespace forms {

Notice::Notice(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("notice"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1);
}

void Notice::announce(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    // Shown anew once the events of the change itself (a box's new text, a
    // focus that moved) have gone out, so that the reader's last word is the
    // whole notice.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            return;
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    });
}

} // namespace forms
