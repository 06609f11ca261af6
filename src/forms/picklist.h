#pragma once

#include <QComboBox>

namespace forms {

// A drop-down combo box whose choice counts only when it is picked from the
// opened list, with the mouse or with the keyboard inside the list. Typing
// into its edit field, arrow keys or the wheel on the closed box, and Return
// or Tab after typing pick nothing.
class PickList : public QComboBox
{
    Q_OBJECT

public:
    explicit PickList(QWidget *parent = nullptr);

    void hidePopup() override;

Q_SIGNALS:
    // An entry was picked from the opened list.
    void picked(int index);

private:
    // True from the closing of the list until the events that closed it
    // have been handled: a pick is reported only then.
    bool m_listClosing = false;
};

} // namespace forms
