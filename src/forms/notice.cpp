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
    // What was still to be said is out of date.
    m_pending.clear();
    add(text);
}

void Notice::add(const QString &text)
{
    // Said as one, in order: a screen reader says only the last notice shown.
    const bool first = m_pending.isEmpty();
    m_pending.append(text);
    setAccessibleName(m_pending.join(QLatin1Char(' ')));
    if (!first)
        return;
    // Shown anew once the events of the change itself (a box's new text, a
    // focus that moved) have gone out, so that the reader's last word is the
    // whole notice.
    QTimer::singleShot(0, this, [this] {
        m_pending.clear();
        if (!isVisible())
            return;
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    });
}

} // namespace forms
