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
