#pragma once

#include <QLineEdit>

namespace forms {

// A one-line text box the user reads but does not type into: the question
// number, the section, a window's title. The focus reaching it selects
// nothing.
class LockedLineBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit LockedLineBox(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
};

} // namespace forms
