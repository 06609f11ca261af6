#pragma once

#include <QStringList>
#include <QWidget>

namespace forms {

// Something a screen reader should say at once, whatever has the focus: a
// change it would not read by itself, such as the question box getting a new
// question while the user stays where they are. The notice is a widget of a
// pixel, never drawn, that the accessibility bus sees as a notification;
// announce() gives it the text and shows it anew, which screen readers read
// out whole.
class Notice : public QWidget
{
    Q_OBJECT

public:
    explicit Notice(QWidget *parent);

    // Announces text in place of anything still to be said.
    void announce(const QString &text);
    // Announces text after what is still to be said, if anything.
    void add(const QString &text);

protected:
    void paintEvent(QPaintEvent *) override {}

private:
    // What has been announced since the notice was last shown.
    QStringList m_pending;
};

} // namespace forms
