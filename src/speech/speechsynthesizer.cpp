#include "speech/speechsynthesizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <espeak-ng/speak_lib.h>

#include <algorithm>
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

// espeak hands over audio in buffers of this many milliseconds; small buffers
// let the first sound reach the player while the rest is still being made.
constexpr int SynthesisBufferMSecs = 50;
// After the first piece, pieces are gathered to about this length so a long
// text does not flood the user-interface thread with tiny messages.
constexpr int ChunkMSecs = 250;
constexpr int MSecsPerSecond = 1000;
// How far synthesis may run ahead of playback before it waits (unless the
// player allows more): a text of any length then takes bounded memory.
constexpr qint64 DefaultReadAheadSeconds = 30;
constexpr const char *FallbackVoice = "en-us";
// Where the program may carry its own copy of the synthesizer's data.
constexpr const char *BundledDataFolder = "espeak-ng-data";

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
    QVector<int> utf16AtCodePoint; // code point index (0-based) -> UTF-16 offset; one past the end too
    SpeechChunk pending;
    qint64 lastEventSample = 0;
    MouthShape mouth = MouthShape::Closed;
    qint64 produced = 0; // samples made so far
    bool deliveredAny = false;
};

struct CharRange
{
    char16_t first;
    char16_t last;
};

// What any voice is given: Latin, Greek and Cyrillic letters with their
// accents, digits, punctuation, currency and the common symbols.
constexpr CharRange CommonRanges[] = {
    {0x0020, 0x024F}, {0x0300, 0x036F}, {0x0370, 0x03FF}, {0x0400, 0x04FF},
    {0x1E00, 0x1EFF}, {0x2000, 0x206F}, {0x2070, 0x20CF}, {0x2100, 0x218F},
};

// A voice's own script, which only that voice is given.
struct ScriptRow
{
    const char *voice;
    CharRange range;
};
constexpr ScriptRow VoiceScripts[] = {
    {"ar", {0x0600, 0x06FF}}, {"fa", {0x0600, 0x06FF}}, {"ur", {0x0600, 0x06FF}},
    {"he", {0x0590, 0x05FF}}, {"hy", {0x0530, 0x058F}}, {"hi", {0x0900, 0x097F}},
    {"mr", {0x0900, 0x097F}}, {"ne", {0x0900, 0x097F}}, {"bn", {0x0980, 0x09FF}},
    {"pa", {0x0A00, 0x0A7F}}, {"gu", {0x0A80, 0x0AFF}}, {"ta", {0x0B80, 0x0BFF}},
    {"te", {0x0C00, 0x0C7F}}, {"kn", {0x0C80, 0x0CFF}}, {"ml", {0x0D00, 0x0D7F}},
    {"th", {0x0E00, 0x0E7F}}, {"ka", {0x10A0, 0x10FF}}, {"ko", {0x1100, 0x11FF}},
    {"ko", {0x3130, 0x318F}}, {"ko", {0xAC00, 0xD7AF}}, {"ja", {0x3000, 0x30FF}},
    {"ja", {0x4E00, 0x9FFF}}, {"ja", {0xFF00, 0xFFEF}}, {"cmn", {0x3000, 0x303F}},
    {"cmn", {0x4E00, 0x9FFF}}, {"cmn", {0xFF00, 0xFFEF}}, {"yue", {0x3000, 0x303F}},
    {"yue", {0x4E00, 0x9FFF}}, {"yue", {0xFF00, 0xFFEF}},
};

// The old Hangul jamo that no modern syllable uses break even the Korean voice.
constexpr CharRange AlwaysWithheld[] = {{0x1180, 0x11A7}, {0x11C3, 0x11FF}};

bool inRanges(char16_t c, const auto &ranges)
{
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [c](const CharRange &r) { return c >= r.first && c <= r.last; });
}

// Blanks take the place of what must not reach the synthesizer, one for one,
// so positions in the text stay the same. Control characters are its own
// command escapes. A letter or digit of a script the voice does not read sends
// espeak-ng 1.51 off to that language's rules by paths that read freed memory
// (a Sinhala digit alone, or "2'" before a Korean syllable, is enough); such
// a letter would only have been named, not read, so nothing is lost.
QString plainText(const QString &text, const QString &voice)
{
    std::vector<CharRange> allowed(std::begin(CommonRanges), std::end(CommonRanges));
    for (const ScriptRow &row : VoiceScripts) {
        if (voice == QLatin1String(row.voice))
            allowed.push_back(row.range);
    }
    QString plain = text;
    for (QChar &c : plain) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\t')
            continue;
        if (!inRanges(u, allowed) || inRanges(u, AlwaysWithheld))
            c = u' ';
    }
    return plain;
}

// espeak counts positions in code points of the UTF-8 text it was given; a
// lone surrogate becomes one replacement character there, one unit here.
QVector<int> utf16Offsets(const QString &text)
{
    QVector<int> offsets;
    offsets.reserve(text.size() + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        offsets.append(int(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    offsets.append(int(text.size()));
    return offsets;
}

class SpeechEngine
{
public:
    static SpeechEngine &instance()
    {
        static SpeechEngine engine;
        return engine;
    }

    EngineNotifier *notifier() { return m_notifier.get(); }

    quint64 enqueue(const QString &text, const SpeechVoice &voice,
                    std::shared_ptr<Collector> collector = nullptr)
    {
        std::lock_guard lock(m_mutex);
        const quint64 id = m_nextId++;
        m_queue.push_back(Request{id, text, voice, std::move(collector)});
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

    QString error()
    {
        waitUntilStarted();
        std::lock_guard lock(m_mutex);
        return m_error;
    }

private:
    SpeechEngine()
        : m_notifier(std::make_unique<EngineNotifier>())
    {
        qRegisterMetaType<speech::SpeechChunk>();
        if (QCoreApplication *app = QCoreApplication::instance())
            m_notifier->moveToThread(app->thread());
        m_dataPath = bundledDataPath();
        m_thread = std::thread([this] { run(); });
    }

    ~SpeechEngine()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_wake.notify_one();
            m_allowed.notify_all();
        }
        m_thread.join();
    }

    static QByteArray bundledDataPath()
    {
        if (!QCoreApplication::instance())
            return {};
        const QString dir = QCoreApplication::applicationDirPath();
        if (!QFileInfo(QDir(dir).filePath(QLatin1String(BundledDataFolder))).isDir())
            return {};
        return QFile::encodeName(QDir::toNativeSeparators(dir));
    }

    void waitUntilStarted()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_started; });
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
                m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                if (m_stopping)
                    break;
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
        std::lock_guard lock(m_mutex);
        for (Request &request : m_queue) {
            if (request.collector)
                request.collector->done.set_value();
        }
        m_queue.clear();
        if (m_sampleRate > 0)
            espeak_Terminate();
    }

    void initialise()
    {
        const int rate = espeak_Initialize(
            AUDIO_OUTPUT_SYNCHRONOUS, SynthesisBufferMSecs,
            m_dataPath.isEmpty() ? nullptr : m_dataPath.constData(),
            espeakINITIALIZE_PHONEME_EVENTS | espeakINITIALIZE_PHONEME_IPA
                | espeakINITIALIZE_DONT_EXIT);
        std::lock_guard lock(m_mutex);
        if (rate > 0) {
            m_sampleRate = rate;
            espeak_SetSynthCallback(&SpeechEngine::callback);
            if (espeak_SetVoiceByName(FallbackVoice) != EE_OK)
                m_error = QStringLiteral("Speech: the synthesizer has no English voice");
        } else {
            m_error = QStringLiteral("Speech: the synthesizer's data cannot be found");
        }
        m_started = true;
        m_wake.notify_all();
    }

    void selectVoice(const SpeechVoice &voice)
    {
        QString name = espeakVoiceName(voice.languageId);
        if (name != m_voiceName) {
            if (espeak_SetVoiceByName(name.toLatin1().constData()) != EE_OK) {
                name = QLatin1String(FallbackVoice);
                espeak_SetVoiceByName(FallbackVoice);
            }
            m_voiceName = name;
        }
        espeak_SetParameter(espeakRATE, espeakRate(voice.speed), 0);
        espeak_SetParameter(espeakPITCH, espeakPitch(voice.pitch), 0);
    }

    void synthesize(const Request &request)
    {
        if (isCancelled(request.id))
            return;
        const QString text = plainText(request.text, espeakVoiceName(request.voice.languageId));
        m_current = Current{};
        m_current.request = &request;
        m_current.pending.sampleRate = m_sampleRate;
        m_current.utf16AtCodePoint = utf16Offsets(text);
        if (request.collector)
            request.collector->utterance.sampleRate = m_sampleRate;

        QString voiceName;
        if (m_sampleRate > 0 && !text.isEmpty()) {
            selectVoice(request.voice);
            voiceName = m_voiceName;
            const QByteArray utf8 = text.toUtf8();
            espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                         espeakCHARS_UTF8, nullptr, nullptr);
        } else if (m_sampleRate > 0) {
            voiceName = espeakVoiceName(request.voice.languageId);
        }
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
        // A fresh buffer each time: the one handed over is never written again here.
        const SpeechChunk chunk =
            std::exchange(m_current.pending, SpeechChunk{m_sampleRate, {}, {}});
        if (const auto &collector = m_current.request->collector)
            collector->utterance.append(chunk);
        else if (!chunk.samples.isEmpty() || !chunk.events.isEmpty())
            Q_EMIT m_notifier->chunkReady(m_current.request->id, chunk);
    }

    void addWord(const espeak_EVENT &event, qint64 sample)
    {
        const QVector<int> &offsets = m_current.utf16AtCodePoint;
        const qsizetype start = qsizetype(event.text_position) - 1; // espeak counts from 1
        if (start < 0 || start >= offsets.size() - 1)
            return;
        const qsizetype end = std::clamp<qsizetype>(start + std::max(event.length, 1), start + 1,
                                                    offsets.size() - 1);
        m_current.pending.events.append(
            SpeechEvent::word(sample, offsets[start], offsets[end] - offsets[start]));
    }

    void addPhoneme(const espeak_EVENT &event, qint64 sample)
    {
        const QString name = QString::fromUtf8(event.id.string,
                                               qstrnlen(event.id.string, sizeof event.id.string));
        const MouthShape shape = mouthShapeForPhoneme(name);
        if (shape == m_current.mouth)
            return;
        m_current.mouth = shape;
        m_current.pending.events.append(SpeechEvent::mouthChange(sample, shape));
    }

    int receive(const short *samples, int count, const espeak_EVENT *events)
    {
        if (!m_current.request || isCancelled(m_current.request->id))
            return 1; // stops the synthesis of this text
        for (const espeak_EVENT *event = events; event && event->type != espeakEVENT_LIST_TERMINATED;
             ++event) {
            // Positions only ever move forward, so the timeline stays in order.
            const qint64 sample = std::max<qint64>(
                m_current.lastEventSample,
                qint64(event->audio_position) * m_sampleRate / MSecsPerSecond);
            if (event->type == espeakEVENT_WORD) {
                addWord(*event, sample);
                m_current.lastEventSample = sample;
            } else if (event->type == espeakEVENT_PHONEME) {
                addPhoneme(*event, sample);
                m_current.lastEventSample = sample;
            }
        }
        if (samples && count > 0) {
            m_current.pending.samples.append(QVector<qint16>(samples, samples + count));
            m_current.produced += count;
        }
        const qint64 chunkSamples = qint64(m_sampleRate) * ChunkMSecs / MSecsPerSecond;
        if ((!m_current.deliveredAny && !m_current.pending.samples.isEmpty())
            || m_current.pending.samples.size() >= chunkSamples)
            deliver(false);
        if (!m_current.request->collector && !waitForReadAhead())
            return 1;
        return 0;
    }

    // Holds synthesis while it is too far ahead of what the player has used.
    // False when the request was dropped meanwhile.
    bool waitForReadAhead()
    {
        const quint64 id = m_current.request->id;
        const auto allowed = [&] {
            const auto it = m_allowance.find(id);
            const qint64 limit = it != m_allowance.end() ? it->second
                                                         : DefaultReadAheadSeconds * m_sampleRate;
            return m_current.produced <= limit;
        };
        std::unique_lock lock(m_mutex);
        if (allowed())
            return true;
        lock.unlock();
        deliver(false); // the player needs what there is before it can allow more
        lock.lock();
        m_allowed.wait(lock, [&] { return m_stopping || m_cancelled.count(id) > 0 || allowed(); });
        return !m_stopping && m_cancelled.count(id) == 0;
    }

    static int callback(short *samples, int count, espeak_EVENT *events)
    {
        return instance().receive(samples, count, events);
    }

    std::unique_ptr<EngineNotifier> m_notifier;
    QByteArray m_dataPath;
    std::thread m_thread;

    std::mutex m_mutex; // guards everything down to m_error
    std::condition_variable m_wake;
    std::deque<Request> m_queue;
    std::condition_variable m_allowed; // more read-ahead allowed, or a cancel
    std::set<quint64> m_cancelled;
    std::map<quint64, qint64> m_allowance; // samples a request may make; else the default
    quint64 m_nextId = 1;
    quint64 m_doneUpTo = 0; // requests up to this one are done
    bool m_stopping = false;
    bool m_started = false;
    QString m_error;

    // The worker's own.
    int m_sampleRate = 0;
    QString m_voiceName;
    Current m_current;
};

} // namespace

SpeechSynthesizer::SpeechSynthesizer(QObject *parent)
    : QObject(parent)
{
    EngineNotifier *notifier = SpeechEngine::instance().notifier();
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
        SpeechEngine::instance().cancel(request);
}

quint64 SpeechSynthesizer::synthesize(const QString &text, const SpeechVoice &voice)
{
    const quint64 request = SpeechEngine::instance().enqueue(text, voice);
    m_requests.insert(request);
    return request;
}

void SpeechSynthesizer::cancel(quint64 request)
{
    if (m_requests.remove(request))
        SpeechEngine::instance().cancel(request);
}

void SpeechSynthesizer::allowSamples(quint64 request, qint64 samples)
{
    if (m_requests.contains(request))
        SpeechEngine::instance().allow(request, samples);
}

SpeechUtterance SpeechSynthesizer::synthesizeNow(const QString &text, const SpeechVoice &voice)
{
    auto collector = std::make_shared<Collector>();
    std::future<void> done = collector->done.get_future();
    SpeechEngine::instance().enqueue(text, voice, collector);
    done.wait();
    SpeechUtterance utterance = std::move(collector->utterance);
    utterance.text = text;
    return utterance;
}

QString SpeechSynthesizer::engineError()
{
    return SpeechEngine::instance().error();
}

} // namespace speech

#include "speechsynthesizer.moc"
