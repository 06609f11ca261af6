#include "forms/picklist.h"

#include <QAbstractItemView>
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

void PickList::showPopup()
{
    QComboBox::showPopup();
    // Installed after the combo box's own filter, so it sees the keys first.
    if (view() != m_watchedList) {
        m_watchedList = view();
        m_watchedList->installEventFilter(this);
    }
    QItemSelectionModel *selection = view()->selectionModel();
    if (selection && selection != m_watchedSelection) {
        m_watchedSelection = selection;
        connect(selection, &QItemSelectionModel::selectionChanged, this,
                [this](const QItemSelection &selected) { entriesSelected(selected); });
    }
}

// The mouse over the opened list and the keys in it move its current entry,
// and the selection with it; a screen reader selects an entry through the
// accessibility bus and leaves the current one where it was. Such a
// selection is the reader's pick, as a click on the entry would be.
void PickList::entriesSelected(const QItemSelection &selected)
{
    if (!view()->isVisible() || selected.indexes().size() != 1)
        return;
    const QModelIndex entry = selected.indexes().first();
    if (entry == view()->currentIndex())
        return;
    // After the selection has been handled: closing the list changes it again.
    QTimer::singleShot(0, this, [this, row = entry.row()] {
        if (!view()->isVisible())
            return;
        setCurrentIndex(row);
        hidePopup();
        Q_EMIT picked(row);
    });
}

void PickList::hidePopup()
{
    m_listClosing = true;
    QComboBox::hidePopup();
    QTimer::singleShot(0, this, [this] { m_listClosing = false; });
}

// A screen reader's accessibility bridge holds each key for the reader and
// then hands it again to the window it was pressed in. The Return that picks
// from the list closes it before it comes back; handed to the closed list, it
// would pick the entry a second time and then go on to the quiz's own
// commands. A closed list takes no keys: they are spent.
bool PickList::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    if (watched == m_watchedList && key && !m_watchedList->isVisible()) {
        event->accept();
        return true;
    }
    return QComboBox::eventFilter(watched, event);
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
