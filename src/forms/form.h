#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace forms {

// A window of the program. Its constructor creates and places the controls;
// load() runs the window's load steps once it is registered, so those steps
// may already look the window up. Closing it with the close box unloads it.
// Return presses the focused push button, as Space does, and Escape presses
// the window's cancel button when it has one.
class Form : public QWidget
{
    Q_OBJECT

public:
    enum class Border {
        FixedSingle, // close box only
        Sizable,     // minimize button and close box, no maximize button
    };

    explicit Form(QWidget *parent = nullptr);

    virtual void load() {}

    // The caption, the program's icon and the border with its buttons.
    void setUpWindow(const QString &caption, Border border);
    // Centres the window on owner, or on the screen when there is none.
    void centreOn(const QWidget *owner);

    // Screen readers announce a dialog differently from a main window.
    void setDialog(bool isDialog) { m_isDialog = isDialog; }
    bool isDialog() const { return m_isDialog; }

    // The button Escape presses.
    void setCancelButton(QAbstractButton *button);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_isDialog = false;
    QPointer<QAbstractButton> m_cancelButton;
};

} // namespace forms
