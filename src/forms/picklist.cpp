#include "forms/picklist.h"

#include <QTimer>

namespace forms {

PickList::PickList(QWidget *parent)
    : QComboBox(parent)
{
    // The combo box closes its list and then reports the entry chosen in it,
    // in the same event; every other route to activated() has no list open.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (m_listClosing)
            Q_EMIT picked(index);
    });
}

void PickList::hidePopup()
{
    m_listClosing = true;
    QComboBox::hidePopup();
    QTimer::singleShot(0, this, [this] { m_listClosing = false; });
}

} // namespace forms
