#include "forms/firstpaint.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace forms {

namespace {

class FirstPaintWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // The paint is flushed to the screen after this event returns, so
            // the clock is read on the next turn of the event loop.
            QTimer::singleShot(0, this, [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("first-paint %.6f\n", double(now.tv_sec) + double(now.tv_nsec) / 1e9);
                std::fflush(stdout);
                std::_Exit(0); // tearing down is not part of starting up
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace

void exitAtFirstPaintIfAsked(QWidget *window)
{
    if (qEnvironmentVariableIsEmpty("PARLENTA_EXIT_AT_FIRST_PAINT"))
        return;
    window->installEventFilter(new FirstPaintWatcher(window));
}

} // namespace forms
