#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QThread;

namespace importui {

// Runs one piece of work at a time on a thread of its own, so a window stays
// live while a large file is read or written. The work is told how to report
// progress and asked now and then whether to go on; what it produces it keeps
// itself (the caller reads it once finished() has come).
class BackgroundTask : public QObject
{
    Q_OBJECT

public:
    // Called by the work with how far it has come (done of total); returns
    // false once the work should stop.
    using Report = std::function<bool(qint64 done, qint64 total)>;
    using Work = std::function<void(const Report &report)>;

    explicit BackgroundTask(QObject *parent = nullptr);
    // Asks running work to stop and waits for it: the work may hold
    // references to its owner.
    ~BackgroundTask() override;

    // Starts work; false (and nothing started) while other work runs.
    bool start(Work work);
    // Asks the running work to stop at its next report.
    void cancel();
    bool isRunning() const { return m_thread != nullptr; }
    // Whether the last work started was asked to stop.
    bool wasCancelled() const;

Q_SIGNALS:
    // How far the work has come, in thousandths; sent only when it changes.
    void progressed(int permille);
    // The work has returned (cancelled or not); its results may be read.
    void finished();

private:
    struct Shared;

    void threadEnded();

    std::shared_ptr<Shared> m_shared;
    QThread *m_thread = nullptr;
};

} // namespace importui
