#include "speech/speechplayer.h"

#include "speech/speechoutput.h"
#include "speech/speechsynthesizer.h"

#include <QPointer>
#include <QTimerEvent>

#include <algorithm>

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
// A text starts when what is made lasts this many times as long as the
// synthesizer needs for the rest at its pace so far: its pace varies (each
// sentence begins with a pause while it is read), and the machine's load with it.
constexpr double PaceMargin = 1.5;
// Letters a word, a blank included, for the pace a voice's words a minute
// give before the text's own timing is known; on the low side, so the
// estimate of the text's length is on the long side.
constexpr double LettersPerWord = 5.0;
// A text's pace is taken from its word timings once they reach this far in.
constexpr int PaceMinimumOffset = 20;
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
    item.textLength = text.size();
    item.secondsPerCharacter = 60.0 / (speakingWordsPerMinute(m_voice) * LettersPerWord);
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
    item->synthesisUSecs = chunk.synthesisUSecs;
    for (const SpeechEvent &event : chunk.events) {
        if (event.kind == SpeechEvent::Kind::Word && event.offset >= PaceMinimumOffset) {
            item->paceSample = event.sample;
            item->paceOffset = event.offset;
        }
    }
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

bool startsWithoutGaps(qint64 madeSamples, qint64 synthesisUSecs, int sampleRate, double expectedSeconds)
{
    if (madeSamples <= 0 || sampleRate <= 0)
        return false;
    // Played from now, the text lasts made + rest seconds; at the pace so
    // far, the rest takes rest * spent / made seconds to make.
    const double made = double(madeSamples) / sampleRate;
    const double spent = double(synthesisUSecs) / 1e6;
    const double rest = std::max(0.0, expectedSeconds - made);
    return made + rest >= PaceMargin * rest * spent / made;
}

bool SpeechPlayer::staysAhead(const Item &item) const
{
    if (item.totalSamples == 0 || item.sampleRate <= 0)
        return false;
    // All that the synthesizer makes before it waits for playback to begin.
    if (item.totalSamples >= (ReadAheadSeconds - 1) * item.sampleRate)
        return true;
    // The text's length from the pace of its own words once they are timed,
    // else from the voice's words a minute.
    const double perCharacter = item.paceOffset > 0
        ? double(item.paceSample) / item.sampleRate / item.paceOffset
        : item.secondsPerCharacter;
    return startsWithoutGaps(item.totalSamples, item.synthesisUSecs, item.sampleRate,
                             perCharacter * double(item.textLength));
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
            if (!item.synthesized && !staysAhead(item))
                break; // the next piece, or the timer, looks again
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
