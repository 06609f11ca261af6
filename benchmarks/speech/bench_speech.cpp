#include "speech/speechoutput.h"
#include "speech/speechplayer.h"
#include "speech/speechsynthesizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

#include <benchmark/benchmark.h>

using namespace speech;

namespace {

const QString Sentence = QStringLiteral("What is the capital city of the country that lies north of Spain?");

// Waits until every earlier request has left the synthesizer, so each
// measurement starts with it idle.
void drainSynthesizer()
{
    (void)SpeechSynthesizer::synthesizeNow(QString(), SpeechVoice{});
}

// From the request to the first samples in the player's output.
void BM_SpeakToFirstSample(benchmark::State &state)
{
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
BENCHMARK(BM_SpeakToFirstSample)->UseRealTime()->Unit(benchmark::kMillisecond);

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
    auto watched = std::make_unique<WatchedOutput>(SpeechOutput::create());
    if (!watched->isAudible())
        return state.SkipWithError("no sound device here (or PARLENTA_SPEECH_SILENT is set)");
    WatchedOutput *output = watched.get();
    SpeechPlayer player(std::move(watched));
    for (auto _ : state) {
        const int before = output->begun;
        player.speak(Sentence);
        while (output->begun == before || output->elapsedUSecs() <= 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.PauseTiming();
        player.stop();
        drainSynthesizer();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SpeakToFirstSampleOnDevice)->UseRealTime()->Unit(benchmark::kMillisecond);

// From the request to the first piece of audio out of the synthesizer.
void BM_SynthesizeFirstChunk(benchmark::State &state)
{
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
BENCHMARK(BM_SynthesizeFirstChunk)->UseRealTime()->Unit(benchmark::kMillisecond);

// The whole sentence, for comparison with its spoken length.
void BM_SynthesizeWholeSentence(benchmark::State &state)
{
    qint64 spokenUSecs = 0;
    for (auto _ : state) {
        const SpeechUtterance utterance = SpeechSynthesizer::synthesizeNow(Sentence, SpeechVoice{});
        spokenUSecs = utterance.durationUSecs();
        benchmark::DoNotOptimize(utterance.samples.data());
    }
    state.counters["spoken_ms"] = double(spokenUSecs) / 1000.0;
}
BENCHMARK(BM_SynthesizeWholeSentence)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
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
