#include "importui/backgroundtask.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace importui {

// What the work's thread and the window's thread share: the stop request and
// the last progress sent, so that a steady stream of reports costs one
// message to the window per thousandth at most.
struct BackgroundTask::Shared
{
    std::atomic<bool> cancelled{false};
    std::atomic<int> lastPermille{-1};
};

BackgroundTask::BackgroundTask(QObject *parent) : QObject(parent) {}

BackgroundTask::~BackgroundTask()
{
    if (m_thread) {
        cancel();
        m_thread->wait();
        delete m_thread;
    }
}

bool BackgroundTask::start(Work work)
{
    if (m_thread)
        return false;
    auto shared = std::make_shared<Shared>();
    m_shared = shared;
    // The report runs on the work's thread: it touches only the shared state
    // and posts the progress to this object, which outlives the thread (the
    // destructor waits for it); a post that arrives after all is dropped.
    Report report = [shared, self = this](qint64 done, qint64 total) {
        const int permille = total > 0 ? int(std::clamp<qint64>(done * 1000 / total, 0, 1000)) : 0;
        if (shared->lastPermille.exchange(permille) != permille)
            QMetaObject::invokeMethod(self, [self, permille] { Q_EMIT self->progressed(permille); }, Qt::QueuedConnection);
        return !shared->cancelled.load();
    };
    m_thread = QThread::create([work = std::move(work), report = std::move(report)] { work(report); });
    m_thread->setObjectName(QStringLiteral("import"));
    connect(m_thread, &QThread::finished, this, &BackgroundTask::threadEnded, Qt::QueuedConnection);
    m_thread->start();
    return true;
}

void BackgroundTask::cancel()
{
    if (m_shared)
        m_shared->cancelled.store(true);
}

bool BackgroundTask::wasCancelled() const
{
    return m_shared && m_shared->cancelled.load();
}

void BackgroundTask::threadEnded()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    Q_EMIT finished();
}

} // namespace importui
