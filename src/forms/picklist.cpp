#include "forms/picklist.h"

#include <QKeyEvent>
#include <QTimer>

namespace forms {

PickList::PickList(QWidget *parent)
    : QComboBox(parent)
{
    // The combo box closes its list and then reports the entry chosen in it,
    // in the same event; every other route to activated() has no list open.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (m_listClosing || m_stepping)
            Q_EMIT picked(index);
    });
}

void PickList::hidePopup()
{
    m_listClosing = true;
    QComboBox::hidePopup();
    QTimer::singleShot(0, this, [this] { m_listClosing = false; });
}

void PickList::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool step = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    // Alt+Down opens the list instead of stepping.
    m_stepping = step && !(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier));
    QComboBox::keyPressEvent(event);
    m_stepping = false;
}

} // namespace forms
