#pragma once

#include <QLabel>

namespace forms {

// A label that opens an address: a left click, or Space or Enter when it
// has the keyboard focus, hands the address to the browser or mail program.
// It shows a focus mark when Tab brings the focus to it. Its colours are its
// window's business.
class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    LinkLabel(const QString &text, const QString &address, QWidget *parent = nullptr);

    QString address() const { return m_address; }
    bool hasBeenOpened() const { return m_opened; }

    // Opens the address, as a click does.
    void open();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_address;
    bool m_pressed = false;
    bool m_opened = false;
};

} // namespace forms
