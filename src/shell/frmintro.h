#pragma once

#include "forms/form.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace forms {
class PictureBox;
}

// The terms window: the program's first window. "&Yes" opens the quiz, "&No"
// ends the program, "&About" opens the About window beside it.
class frmIntro : public forms::Form
{
    Q_OBJECT

public:
    explicit frmIntro(QWidget *parent = nullptr);

    void load() override;

    QLineEdit *Text6 = nullptr;
    QPlainTextEdit *Text1 = nullptr;
    forms::PictureBox *Picture1 = nullptr;
    QLineEdit *Text2 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    forms::PictureBox *Picture2 = nullptr;

private:
    void createControls();
    void createConnections();
    void setUpKeyboard();

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
};
