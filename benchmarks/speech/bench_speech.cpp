#include "speech/speechoutput.h"
#include "speech/speechplayer.h"
#include "speech/speechsynthesizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

#include <benchmark/benchmark.h>

using namespace speech;

namespace {

// Twenty words, as a quiz question.
const QString Sentence = QStringLiteral(
    "Which of these commands shows the routing table of a server that has two network cards "
    "and one address?");

// The benchmarks that take an engine run once for each: 0 Flite, 1 espeak-ng.
SpeechEngineChoice engineFor(const benchmark::State &state)
{
    return state.range(0) == 0 ? SpeechEngineChoice::Flite : SpeechEngineChoice::EspeakNg;
}

void nameEngine(benchmark::State &state)
{
    state.SetLabel(state.range(0) == 0 ? "flite" : "espeak-ng");
}

// Waits until every earlier request has left the synthesizer, so each
// measurement starts with it idle.
void drainSynthesizer()
{
    (void)SpeechSynthesizer::synthesizeNow(QString(), SpeechVoice{});
}

// From the request to the first samples in the player's output.
void BM_SpeakToFirstSample(benchmark::State &state)
{
    SpeechSynthesizer::setEngineChoice(engineFor(state));
    nameEngine(state);
    auto capture = std::make_unique<CaptureSpeechOutput>();
    CaptureSpeechOutput *output = capture.get();
    SpeechPlayer player(std::move(capture));
    for (auto _ : state) {
        const qsizetype before = output->samples().size();
        player.speak(Sentence);
        while (output->samples().size() == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        player.stop();
        drainSynthesizer();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SpeakToFirstSample)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);

// The sound device's output, watched: when an utterance begins and when the
// device first reports some of it as played.
class WatchedOutput final : public SpeechOutput
{
public:
    explicit WatchedOutput(std::unique_ptr<SpeechOutput> device) : m_device(std::move(device)) {}
    void begin(int sampleRate) override { ++begun; m_device->begin(sampleRate); }
    void write(std::span<const qint16> samples) override { m_device->write(samples); }
    qint64 elapsedUSecs() override { return m_device->elapsedUSecs(); }
    void eventReached(const SpeechEvent &event) override { m_device->eventReached(event); }
    void end() override { m_device->end(); }
    bool isAudible() const override { return m_device->isAudible(); }
    int begun = 0;

private:
    std::unique_ptr<SpeechOutput> m_device;
};

// As above, through the real sound output when the machine has one: from the
// request until the device has played the first of the speech. Skipped
// without a sound device.
void BM_SpeakToFirstSampleOnDevice(benchmark::State &state)
{
    SpeechSynthesizer::setEngineChoice(engineFor(state));
    nameEngine(state);
    auto watched = std::make_unique<WatchedOutput>(SpeechOutput::create());
    WatchedOutput *output = watched.get();
    SpeechPlayer player(std::move(watched));
    // The output opens the device only when speech begins: a first sentence
    // finds out whether there is one.
    player.speak(Sentence);
    while (output->begun == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const bool audible = output->isAudible();
    player.stop();
    drainSynthesizer();
    QCoreApplication::processEvents();
    if (!audible)
        return state.SkipWithError("no sound device here (or PARLENTA_SPEECH_SILENT is set)");
    for (auto _ : state) {
        const int before = output->begun;
        player.speak(Sentence);
        // Asleep until the first sound arrives, as the program's own thread
        // is: polling here would take a core from the synthesizer. Only the
        // device's clock is polled, from the moment it has something to play.
        while (output->begun == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        while (output->elapsedUSecs() <= 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.PauseTiming();
        player.stop();
        drainSynthesizer();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SpeakToFirstSampleOnDevice)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);

// From the request to the first piece of audio out of the synthesizer.
void BM_SynthesizeFirstChunk(benchmark::State &state)
{
    SpeechSynthesizer::setEngineChoice(engineFor(state));
    nameEngine(state);
    SpeechSynthesizer synthesizer;
    bool arrived = false;
    QObject context;
    QObject::connect(&synthesizer, &SpeechSynthesizer::chunkReady, &context,
                     [&] { arrived = true; });
    for (auto _ : state) {
        arrived = false;
        const quint64 request = synthesizer.synthesize(Sentence, SpeechVoice{});
        while (!arrived)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        synthesizer.cancel(request);
        drainSynthesizer();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SynthesizeFirstChunk)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The whole sentence, for comparison with its spoken length.
void BM_SynthesizeWholeSentence(benchmark::State &state)
{
    SpeechSynthesizer::setEngineChoice(engineFor(state));
    nameEngine(state);
    qint64 spokenUSecs = 0;
    for (auto _ : state) {
        const SpeechUtterance utterance = SpeechSynthesizer::synthesizeNow(Sentence, SpeechVoice{});
        spokenUSecs = utterance.durationUSecs();
        benchmark::DoNotOptimize(utterance.samples.data());
    }
    state.counters["spoken_ms"] = double(spokenUSecs) / 1000.0;
}
BENCHMARK(BM_SynthesizeWholeSentence)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// About 300 words.
QString threeHundredWords()
{
    QString text;
    while (text.count(u' ') < 300)
        text += Sentence + u' ';
    return text;
}

// A long text written to a WAV file: how many times faster than it plays.
void BM_LongTextToWav(benchmark::State &state)
{
    SpeechSynthesizer::setEngineChoice(engineFor(state));
    nameEngine(state);
    const QString text = threeHundredWords();
    qint64 spokenUSecs = 0;
    for (auto _ : state) {
        const SpeechUtterance utterance = SpeechSynthesizer::synthesizeNow(text, SpeechVoice{});
        spokenUSecs = utterance.durationUSecs();
        benchmark::DoNotOptimize(utterance.samples.data());
    }
    state.counters["spoken_s"] = double(spokenUSecs) / 1e6;
    state.counters["times_real_time"] = benchmark::Counter(
        double(spokenUSecs) / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LongTextToWav)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

// Resident memory of this process now, in kilobytes (Linux).
long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// The most resident memory this process has had, in kilobytes (Linux).
long peakResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// --memory ENGINE: renders one word, then 300 words, with the engine (flite or
// espeak-ng) and prints how much the peak resident memory grew. Run in a fresh
// process per engine, as the peak never falls.
int measureMemory(const QString &engine)
{
    SpeechSynthesizer::setEngineChoice(
        speechEngineChoiceFromName(engine).value_or(SpeechEngineChoice::Automatic));
    (void)SpeechSynthesizer::synthesizeNow(QStringLiteral("Hello"), SpeechVoice{});
    const long oneWord = peakResidentKilobytes();
    const long before = residentKilobytes();
    const SpeechUtterance utterance = SpeechSynthesizer::synthesizeNow(threeHundredWords(), SpeechVoice{});
    const long long audioKilobytes = utterance.samples.size() * 2 / 1024;
    std::printf("%s: one word peak %ld KB, resident before the long text %ld KB, 300 words peak %ld KB"
                " (+%ld KB, of which %lld KB are the rendered samples), %.1f s of speech\n",
                qPrintable(engine), oneWord, before, peakResidentKilobytes(),
                peakResidentKilobytes() - oneWord, audioKilobytes, utterance.durationUSecs() / 1e6);
    return 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--memory") == 0)
        return measureMemory(QString::fromLocal8Bit(argv[2]));
    {
        // The very first request also starts the synthesizer (loads its data);
        // reported once, apart from the steady figures below.
        auto capture = std::make_unique<CaptureSpeechOutput>();
        CaptureSpeechOutput *output = capture.get();
        QElapsedTimer clock;
        clock.start();
        SpeechPlayer player(std::move(capture));
        player.speak(Sentence);
        while (output->samples().isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::printf("Cold start, speak to first sample: %.2f ms\n", clock.nsecsElapsed() / 1e6);
        player.stop();
        drainSynthesizer();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
