#include "speech/speechplayer.h"

#include "speech/speechoutput.h"
#include "speech/speechsynthesizer.h"

#include <QPointer>
#include <QTimerEvent>

namespace speech {

namespace {
// How often the clock is read while speaking: mouths change every 50-100 ms,
// so this keeps them within a fraction of a phoneme of the sound.
constexpr int TickMSecs = 10;
// Synthesis may run this far ahead of what has been heard; with the
// synthesizer's own default it bounds the memory of a text of any length.
constexpr qint64 ReadAheadSeconds = 30;
// Reached events are dropped in batches of this many.
constexpr qsizetype EventBatch = 256;
} // namespace

SpeechPlayer::SpeechPlayer(QObject *parent)
    : SpeechPlayer(SpeechOutput::create(), parent)
{
}

SpeechPlayer::SpeechPlayer(std::unique_ptr<SpeechOutput> output, QObject *parent)
    : QObject(parent)
    , m_output(std::move(output))
    , m_synthesizer(new SpeechSynthesizer(this))
{
    Q_ASSERT(m_output);
    connect(m_synthesizer, &SpeechSynthesizer::chunkReady, this, &SpeechPlayer::onChunk);
    connect(m_synthesizer, &SpeechSynthesizer::synthesisFinished, this,
            &SpeechPlayer::onSynthesized);
}

SpeechPlayer::~SpeechPlayer()
{
    stop();
}

quint64 SpeechPlayer::speak(const QString &text)
{
    Item item;
    item.id = m_synthesizer->synthesize(text, m_voice);
    m_queue.push_back(std::move(item));
    updateTimer();
    return m_queue.back().id;
}

void SpeechPlayer::stop()
{
    ++m_generation;
    for (const Item &item : m_queue) {
        if (!item.synthesized)
            m_synthesizer->cancel(item.id);
    }
    const bool playing = !m_queue.empty() && m_queue.front().begun;
    m_queue.clear();
    if (playing)
        m_output->end();
    m_mouth = MouthShape::Closed;
    m_timer.stop();
}

void SpeechPlayer::onChunk(quint64 request, const SpeechChunk &chunk)
{
    Item *item = find(request);
    if (!item)
        return;
    if (item->sampleRate == 0)
        item->sampleRate = chunk.sampleRate;
    item->unwritten += chunk.samples;
    item->totalSamples += chunk.samples.size();
    item->events += chunk.events;
    // The first sound of the text at the front goes out at once.
    if (item == &m_queue.front())
        tick();
}

void SpeechPlayer::onSynthesized(quint64 request, const QString &)
{
    Item *item = find(request);
    if (!item)
        return;
    item->synthesized = true;
    if (item == &m_queue.front())
        tick();
}

SpeechPlayer::Item *SpeechPlayer::find(quint64 id)
{
    for (Item &item : m_queue) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

void SpeechPlayer::writePending(Item &item)
{
    if (item.unwritten.isEmpty())
        return;
    m_output->write(std::span<const qint16>(item.unwritten.constData(), size_t(item.unwritten.size())));
    item.unwritten.clear();
}

void SpeechPlayer::allowReadAhead(Item &item, qint64 heardSamples)
{
    if (item.synthesized || item.sampleRate <= 0)
        return;
    const qint64 readAhead = ReadAheadSeconds * item.sampleRate;
    // Moved on a second at a time, not at every tick.
    if (heardSamples + readAhead >= item.allowed + item.sampleRate) {
        item.allowed = heardSamples + readAhead;
        m_synthesizer->allowSamples(item.id, item.allowed);
    }
}

void SpeechPlayer::tick()
{
    // A listener may stop the player, or delete it, from any signal below.
    const QPointer<SpeechPlayer> self(this);
    const quint64 generation = m_generation;
    const auto interrupted = [&] { return !self || m_generation != generation; };

    while (!m_queue.empty()) {
        Item &item = m_queue.front();
        const quint64 id = item.id;
        if (!item.begun) {
            if (item.totalSamples == 0 && !item.synthesized)
                break; // nothing to play yet
            item.begun = true;
            m_output->begin(item.sampleRate);
            writePending(item);
            Q_EMIT started(id);
            if (interrupted())
                return;
        }
        writePending(item);

        const qint64 now = m_output->elapsedUSecs();
        const int rate = item.sampleRate;
        const bool over =
            item.synthesized && now >= SpeechUtterance::usecsForSamples(item.totalSamples, rate);
        const qint64 heard = SpeechUtterance::samplesForUSecs(now, rate);
        allowReadAhead(item, heard);
        if (item.nextEvent >= EventBatch) {
            item.events.remove(0, item.nextEvent);
            item.nextEvent = 0;
        }
        while (item.nextEvent < item.events.size()) {
            const SpeechEvent event = item.events.at(item.nextEvent);
            if (!over && event.sample > heard)
                break;
            ++item.nextEvent;
            m_output->eventReached(event);
            if (event.kind == SpeechEvent::Kind::Word) {
                Q_EMIT wordStarted(event.offset, event.length);
            } else {
                m_mouth = event.mouth;
                Q_EMIT mouthChanged(event.mouth);
            }
            if (interrupted())
                return;
        }
        if (!over)
            break;

        const qint64 endSample = item.totalSamples;
        m_queue.pop_front();
        const bool closeMouth = m_mouth != MouthShape::Closed;
        m_mouth = MouthShape::Closed;
        if (closeMouth)
            m_output->eventReached(SpeechEvent::mouthChange(endSample, MouthShape::Closed));
        m_output->end();
        if (closeMouth) {
            Q_EMIT mouthChanged(MouthShape::Closed);
            if (interrupted())
                return;
        }
        Q_EMIT finished(id);
        if (interrupted())
            return;
    }
    updateTimer();
}

void SpeechPlayer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer.timerId())
        tick();
    else
        QObject::timerEvent(event);
}

void SpeechPlayer::updateTimer()
{
    if (m_queue.empty())
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start(TickMSecs, Qt::PreciseTimer, this);
}

} // namespace speech
