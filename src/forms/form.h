#pragma once

#include <QWidget>

namespace forms {

// A window of the program. Its constructor creates and places the controls;
// load() runs the window's load steps once it is registered, so those steps
// may already look the window up. Closing it with the close box unloads it.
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

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace forms
