#include "speech/speechsynthesizer.h"

#include "speech/speechengine.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace speech {

namespace {

// After the first piece, pieces are gathered to about this length so a long
// text does not flood the user-interface thread with tiny messages.
constexpr int ChunkMSecs = 250;
constexpr int MSecsPerSecond = 1000;
// How far synthesis may run ahead of playback before it waits (unless the
// player allows more): a text of any length then takes bounded memory.
constexpr qint64 DefaultReadAheadSeconds = 30;

std::atomic<SpeechEngineChoice> g_engineChoice{SpeechEngineChoice::Automatic};

// Everything the worker hands back for a request made with synthesizeNow().
struct Collector
{
    SpeechUtterance utterance;
    std::promise<void> done;
};

struct Request
{
    quint64 id = 0;
    QString text;
    SpeechVoice voice;
    SpeechEngineChoice choice = SpeechEngineChoice::Automatic;
    std::shared_ptr<Collector> collector; // null: deliver through signals
};

// Carries the worker's results to the synthesizers on their threads.
class EngineNotifier : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void chunkReady(quint64 request, const speech::SpeechChunk &chunk);
    void finished(quint64 request, const QString &voiceName);
};

// What the worker knows about the request it is synthesizing now.
struct Current
{
    const Request *request = nullptr;
    int sampleRate = 0;
    SpeechChunk pending;
    qint64 produced = 0; // samples made so far
    bool deliveredAny = false;
    std::chrono::steady_clock::time_point started; // when work on the request began
    std::chrono::steady_clock::duration waited{}; // for the player, within that
};

// The one thread that runs the engines, one request after another.
class SpeechWorker : public SpeechSink
{
public:
    static SpeechWorker &instance()
    {
        static SpeechWorker worker;
        return worker;
    }

    EngineNotifier *notifier() { return m_notifier.get(); }

    quint64 enqueue(const QString &text, const SpeechVoice &voice,
                    std::shared_ptr<Collector> collector = nullptr)
    {
        std::lock_guard lock(m_mutex);
        const quint64 id = m_nextId++;
        m_queue.push_back(Request{id, text, voice, g_engineChoice.load(), std::move(collector)});
        m_wake.notify_one();
        return id;
    }

    void cancel(quint64 id)
    {
        std::lock_guard lock(m_mutex);
        if (id > m_doneUpTo && id < m_nextId)
            m_cancelled.insert(id);
        m_allowed.notify_all();
    }

    void allow(quint64 id, qint64 samples)
    {
        std::lock_guard lock(m_mutex);
        if (id > m_doneUpTo && id < m_nextId) {
            m_allowance[id] = samples;
            m_allowed.notify_all();
        }
    }

    binary::ErrorOr<void> status()
    {
        waitUntilProbed();
        std::lock_guard lock(m_mutex);
        return m_status;
    }

    QStringList engineNames()
    {
        waitUntilProbed();
        std::lock_guard lock(m_mutex);
        return m_engineNames;
    }

    // SpeechSink: what the engine makes for the current request.
    void addEvent(const SpeechEvent &event) override { m_current.pending.events.append(event); }

    bool addSamples(std::span<const qint16> samples) override
    {
        if (!m_current.request || isCancelled(m_current.request->id))
            return false;
        if (!samples.empty()) {
            m_current.pending.samples.append(QVector<qint16>(samples.begin(), samples.end()));
            m_current.produced += qint64(samples.size());
        }
        const qint64 chunkSamples = qint64(m_current.sampleRate) * ChunkMSecs / MSecsPerSecond;
        if ((!m_current.deliveredAny && !m_current.pending.samples.isEmpty())
            || m_current.pending.samples.size() >= chunkSamples)
            deliver(false);
        if (!m_current.request->collector && !waitForReadAhead())
            return false;
        return true;
    }

private:
    SpeechWorker()
        : m_notifier(std::make_unique<EngineNotifier>())
    {
        qRegisterMetaType<speech::SpeechChunk>();
        if (QCoreApplication *app = QCoreApplication::instance())
            m_notifier->moveToThread(app->thread());
        m_thread = std::thread([this] { run(); });
    }

    ~SpeechWorker() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_wake.notify_one();
            m_allowed.notify_all();
        }
        m_thread.join();
    }

    // Until every engine has been started and knows whether it can speak.
    void waitUntilProbed()
    {
        std::unique_lock lock(m_mutex);
        m_probeWanted = true;
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return m_probed || m_stopping; });
    }

    bool isCancelled(quint64 id)
    {
        std::lock_guard lock(m_mutex);
        return m_stopping || m_cancelled.count(id) > 0;
    }

    void run()
    {
        initialise();
        for (;;) {
            Request request;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] {
                    return m_stopping || !m_queue.empty() || (m_probeWanted && !m_probed);
                });
                if (m_stopping)
                    break;
                if (m_queue.empty()) {
                    lock.unlock();
                    espeak();
                    continue;
                }
                request = std::move(m_queue.front());
                m_queue.pop_front();
            }
            synthesize(request);
            {
                std::lock_guard lock(m_mutex);
                m_cancelled.erase(request.id);
                m_allowance.erase(request.id);
                m_doneUpTo = request.id;
            }
        }
        // Whoever still waits for a rendered text gets what there is.
        {
            std::lock_guard lock(m_mutex);
            for (Request &request : m_queue) {
                if (request.collector)
                    request.collector->done.set_value();
            }
            m_queue.clear();
        }
        m_flite.reset();
        m_espeak.reset();
    }

    // The engines start on this thread, which alone ever touches them.
    void initialise()
    {
        m_flite = createFliteEngine();
        std::lock_guard lock(m_mutex);
        m_engineNames.append(m_flite->name());
    }

    // espeak-ng reads some 850 KB of phoneme tables and dictionaries when it
    // starts, so it starts only when a text needs it or someone asks which
    // engines can speak: a character that speaks English through Flite never
    // pays for it.
    SpeechEngine *espeak()
    {
        if (!m_espeakTried) {
            m_espeakTried = true;
            binary::ErrorOr<std::unique_ptr<SpeechEngine>> engine = createEspeakEngine();
            std::lock_guard lock(m_mutex);
            if (engine) {
                m_espeak = std::move(*engine);
                m_engineNames.append(m_espeak->name());
            } else {
                m_status = engine.error();
            }
            m_probed = true;
            m_wake.notify_all();
        }
        return m_espeak.get();
    }

    // The engine and voice for a request: Flite where it is wanted and has a
    // voice that fits, else espeak-ng.
    std::pair<SpeechEngine *, QString> choose(const Request &request)
    {
        if (request.choice != SpeechEngineChoice::EspeakNg) {
            const QString voice = m_flite->voiceFor(request.voice);
            if (!voice.isEmpty())
                return {m_flite.get(), voice};
        }
        SpeechEngine *fallback = espeak();
        if (!fallback)
            return {nullptr, QString()};
        SpeechVoice voice = request.voice;
        if (voice.name.startsWith(QLatin1String("cmu_")))
            voice.name.clear(); // a Flite voice asked for by name, and Flite cannot speak
        return {fallback, fallback->voiceFor(voice)};
    }

    void synthesize(const Request &request)
    {
        if (isCancelled(request.id))
            return;
        const auto [engine, voiceName] = choose(request);
        m_current = Current{};
        m_current.request = &request;
        m_current.started = std::chrono::steady_clock::now();
        m_current.sampleRate = engine ? engine->sampleRate(voiceName) : 0;
        m_current.pending.sampleRate = m_current.sampleRate;
        if (request.collector)
            request.collector->utterance.sampleRate = m_current.sampleRate;

        if (engine && !request.text.isEmpty())
            engine->speak(request.text, voiceName, request.voice, *this);
        const bool cancelled = isCancelled(request.id);
        if (!cancelled)
            deliver(true);
        if (request.collector) {
            request.collector->utterance.voiceName = voiceName;
            request.collector->done.set_value();
        } else if (!cancelled) {
            Q_EMIT m_notifier->finished(request.id, voiceName);
        }
        m_current = Current{};
    }

    void deliver(bool last)
    {
        if (!last && m_current.pending.samples.isEmpty() && m_current.pending.events.isEmpty())
            return;
        m_current.deliveredAny = true;
        const auto working = std::chrono::steady_clock::now() - m_current.started - m_current.waited;
        m_current.pending.synthesisUSecs =
            std::chrono::duration_cast<std::chrono::microseconds>(working).count();
        // A fresh buffer each time: the one handed over is never written again here.
        const SpeechChunk chunk =
            std::exchange(m_current.pending, SpeechChunk{m_current.sampleRate, {}, {}, 0});
        if (const auto &collector = m_current.request->collector)
            collector->utterance.append(chunk);
        else if (!chunk.samples.isEmpty() || !chunk.events.isEmpty())
            Q_EMIT m_notifier->chunkReady(m_current.request->id, chunk);
    }

    // Holds synthesis while it is too far ahead of what the player has used.
    // False when the request was dropped meanwhile.
    bool waitForReadAhead()
    {
        const quint64 id = m_current.request->id;
        const auto allowed = [&] {
            const auto it = m_allowance.find(id);
            const qint64 limit = it != m_allowance.end()
                ? it->second
                : DefaultReadAheadSeconds * m_current.sampleRate;
            return m_current.produced <= limit;
        };
        std::unique_lock lock(m_mutex);
        if (allowed())
            return true;
        lock.unlock();
        deliver(false); // the player needs what there is before it can allow more
        lock.lock();
        const auto waitStarted = std::chrono::steady_clock::now();
        m_allowed.wait(lock, [&] { return m_stopping || m_cancelled.count(id) > 0 || allowed(); });
        m_current.waited += std::chrono::steady_clock::now() - waitStarted;
        return !m_stopping && m_cancelled.count(id) == 0;
    }

    std::unique_ptr<EngineNotifier> m_notifier;
    std::thread m_thread;

    std::mutex m_mutex; // guards everything down to m_engineNames
    std::condition_variable m_wake;
    std::deque<Request> m_queue;
    std::condition_variable m_allowed; // more read-ahead allowed, or a cancel
    std::set<quint64> m_cancelled;
    std::map<quint64, qint64> m_allowance; // samples a request may make; else the default
    quint64 m_nextId = 1;
    quint64 m_doneUpTo = 0; // requests up to this one are done
    bool m_stopping = false;
    bool m_probeWanted = false; // someone waits to learn which engines can speak
    bool m_probed = false;      // every engine has started
    binary::ErrorOr<void> m_status; // why espeak-ng cannot speak, once it has started
    QStringList m_engineNames;

    // The worker's own.
    std::unique_ptr<SpeechEngine> m_flite;
    std::unique_ptr<SpeechEngine> m_espeak; // null when it cannot speak
    bool m_espeakTried = false;
    Current m_current;
};

} // namespace

SpeechSynthesizer::SpeechSynthesizer(QObject *parent)
    : QObject(parent)
{
    EngineNotifier *notifier = SpeechWorker::instance().notifier();
    connect(notifier, &EngineNotifier::chunkReady, this,
            [this](quint64 request, const SpeechChunk &chunk) {
                if (m_requests.contains(request))
                    Q_EMIT chunkReady(request, chunk);
            });
    connect(notifier, &EngineNotifier::finished, this,
            [this](quint64 request, const QString &voiceName) {
                if (m_requests.remove(request))
                    Q_EMIT synthesisFinished(request, voiceName);
            });
}

SpeechSynthesizer::~SpeechSynthesizer()
{
    for (const quint64 request : std::as_const(m_requests))
        SpeechWorker::instance().cancel(request);
}

quint64 SpeechSynthesizer::synthesize(const QString &text, const SpeechVoice &voice)
{
    const quint64 request = SpeechWorker::instance().enqueue(text, voice);
    m_requests.insert(request);
    return request;
}

void SpeechSynthesizer::cancel(quint64 request)
{
    if (m_requests.remove(request))
        SpeechWorker::instance().cancel(request);
}

void SpeechSynthesizer::allowSamples(quint64 request, qint64 samples)
{
    if (m_requests.contains(request))
        SpeechWorker::instance().allow(request, samples);
}

SpeechUtterance SpeechSynthesizer::synthesizeNow(const QString &text, const SpeechVoice &voice)
{
    auto collector = std::make_shared<Collector>();
    std::future<void> done = collector->done.get_future();
    SpeechWorker::instance().enqueue(text, voice, collector);
    done.wait();
    SpeechUtterance utterance = std::move(collector->utterance);
    utterance.text = text;
    return utterance;
}

void SpeechSynthesizer::releaseIdleMemory()
{
    releaseFliteVoicePages();
}

binary::ErrorOr<void> SpeechSynthesizer::engineStatus()
{
    return SpeechWorker::instance().status();
}

QStringList SpeechSynthesizer::engineNames()
{
    return SpeechWorker::instance().engineNames();
}

void SpeechSynthesizer::setEngineChoice(SpeechEngineChoice choice)
{
    g_engineChoice.store(choice);
}

} // namespace speech

#include "speechsynthesizer.moc"
