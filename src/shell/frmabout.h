#pragma once

#include "forms/form.h"

#include <QList>

class QLabel;
class QPushButton;

namespace forms {
class LinkLabel;
class PictureBox;
}

// The About window: title, logo, credits and five links that light up yellow
// under the pointer and open their addresses in the browser or mail program.
class FrmAbout : public forms::Form
{
    Q_OBJECT

public:
    explicit FrmAbout(QWidget *parent = nullptr);

    void load() override;

    forms::PictureBox *Picture1 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label2 = nullptr;
    forms::LinkLabel *Label3 = nullptr;
    forms::LinkLabel *Label4 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label7 = nullptr;
    forms::LinkLabel *Label8 = nullptr;
    forms::LinkLabel *Label6 = nullptr;
    forms::LinkLabel *Label9 = nullptr;
    QPushButton *Command1 = nullptr;
    forms::PictureBox *Picture2 = nullptr;

    QList<forms::LinkLabel *> links() const { return {Label3, Label4, Label8, Label6, Label9}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void createControls();
    void createConnections();
    void setUpKeyboard();
    void setUpLinks();
    void keepLabelsInside();
    void setLinkColor(QLabel *link, quint32 color);
};
