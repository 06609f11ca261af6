#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelection>
#include <QPointer>

namespace forms {

// A drop-down combo box whose choice counts only when it is picked: from the
// opened list, with the mouse or with the keyboard inside the list, or by
// stepping to it with the arrow or page keys on the closed box, as a
// selection by arrow key counts as a click on the platform the quiz comes
// from. A screen reader picks through the accessibility bus by selecting an
// entry of the opened list. Typing into its edit field, the wheel on the
// closed box, and Return or Tab after typing pick nothing.
class PickList : public QComboBox
{
    Q_OBJECT

public:
    explicit PickList(QWidget *parent = nullptr);

    void showPopup() override;
    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // An entry was picked from the opened list.
    void picked(int index);

private:
    void entriesSelected(const QItemSelection &selected);

    // True from the closing of the list until the events that closed it
    // have been handled: a pick is reported only then.
    bool m_listClosing = false;
    // True while an arrow or page key steps through the closed box.
    bool m_stepping = false;
    // The opened list's selection, watched for a screen reader's pick.
    QPointer<QItemSelectionModel> m_watchedSelection;
    // The list whose keys are watched once it has closed.
    QPointer<QAbstractItemView> m_watchedList;
};

} // namespace forms
