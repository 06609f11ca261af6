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
    explicit Form(QWidget *parent = nullptr);

    virtual void load() {}

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace forms
