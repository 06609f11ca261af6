// Speech through a real sound server on a busy machine, recorded and compared
// with the same text rendered straight to samples: every silence of more than
// 50 ms in what was heard must be one that the rendered speech has too.
//
// The benchmark starts its own PulseAudio server with a null sink (packages
// pulseaudio and pulseaudio-utils), so nothing is heard and no desktop's
// server is touched; it records the sink's monitor with parec while the
// program's own player speaks. Both cores are kept busy by threads that spin
// at the program's own priority, as a browser or a build would. Counters:
//   extra_gaps         silences over 50 ms heard that the rendered speech lacks
//   longest_extra_ms   the longest of them
//   heard_gaps, rendered_gaps   silences over 50 ms in each
//   lost_ms            speech heard shorter than rendered (an end cut off)
//   first_sound_ms     from speak() to the device's clock first moving
// Without pulseaudio or parec the benchmark stops with an error; under CI=true
// the program then ends with status 1. PARLENTA_BENCH_RECORDING=PREFIX keeps
// the last recording of each case and the rendered speech as raw 16 kHz
// samples (PREFIX0.raw, PREFIX2.raw, PREFIXrendered.raw) for a closer look.

#include "speech/speechoutput.h"
#include "speech/speechplayer.h"
#include "speech/speechsynthesizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

using namespace speech;

namespace {

// Three quiz sentences: sentence boundaries are where synthesis pauses longest.
const QString Text = QStringLiteral(
    "Which of these commands shows the routing table of a server that has two network cards and one "
    "address? The answer is the one that prints every route the kernel knows, with its gateway and "
    "its interface. Remember that a default route is shown as the address zero, with a mask of zero.");

constexpr int RecordRate = 16000;
constexpr int GapMSecs = 50;
// 10 ms frames whose loudest sample stays below this count as silent: far
// below speech (peaks of 10,000 and more), above the murmur of the voice's
// own pauses (up to 130).
constexpr int FrameMSecs = 10;
constexpr int SilentPeak = 256;
// How far a heard pause may lie from the rendered one it is.
constexpr int AlignMSecs = 150;
const QString SinkName = QStringLiteral("parlenta_bench");

QString g_setupError;

struct Gap
{
    int startMSecs = 0;
    int lengthMSecs = 0;
};

// From the first to the last sound.
int spokenMSecs(const std::vector<qint16> &samples, int rate)
{
    const auto loud = [](qint16 sample) { return std::abs(int(sample)) >= SilentPeak; };
    const auto first = std::find_if(samples.cbegin(), samples.cend(), loud);
    if (first == samples.cend())
        return 0;
    const auto last = std::find_if(samples.crbegin(), samples.crend(), loud).base();
    return int(qint64(last - first) * 1000 / rate);
}

// The silences longer than GapMSecs between the first and the last sound.
std::vector<Gap> gapsOf(const std::vector<qint16> &samples, int rate, int silentPeak = SilentPeak)
{
    const size_t frame = size_t(rate) * FrameMSecs / 1000;
    std::vector<bool> silent;
    for (size_t at = 0; at + frame <= samples.size(); at += frame) {
        int peak = 0;
        for (size_t i = at; i < at + frame; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        silent.push_back(peak < silentPeak);
    }
    std::vector<Gap> gaps;
    size_t first = 0;
    while (first < silent.size() && silent[first])
        ++first;
    size_t last = silent.size();
    while (last > first && silent[last - 1])
        --last;
    for (size_t i = first; i < last;) {
        if (!silent[i]) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < last && silent[end])
            ++end;
        const int length = int(end - i) * FrameMSecs;
        if (length > GapMSecs)
            gaps.push_back(Gap{int(i - first) * FrameMSecs, length});
        i = end;
    }
    return gaps;
}

// How much of each heard silence the rendered speech lacks: each heard one is
// set beside the rendered ones at the same place of the text (within
// AlignMSecs, once what was added before is taken off), and what it lasts
// beyond the longest of them is the gap playback made. Those above GapMSecs
// count.
std::vector<Gap> extraGaps(const std::vector<Gap> &heard, const std::vector<Gap> &rendered)
{
    std::vector<Gap> extra;
    size_t next = 0;
    int added = 0; // silence heard so far beyond the rendered speech's
    for (const Gap &gap : heard) {
        const int at = gap.startMSecs - added;
        while (next < rendered.size() && rendered[next].startMSecs + rendered[next].lengthMSecs < at - AlignMSecs)
            ++next;
        // A rendered pause may hold several heard ones (a dip of sound in it
        // heard above the line), so it is not used up by the first.
        int natural = 0;
        for (size_t i = next; i < rendered.size() && rendered[i].startMSecs <= at + AlignMSecs; ++i)
            natural = std::max(natural, rendered[i].lengthMSecs);
        const int beyond = gap.lengthMSecs - natural;
        if (beyond > GapMSecs)
            extra.push_back(Gap{gap.startMSecs, beyond});
        added += std::max(0, beyond);
    }
    return extra;
}

// Spins on a core until told to stop, as another program's work would.
class BusyCores
{
public:
    explicit BusyCores(int count)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BusyCores()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// Our own sound server, for the whole run.
class SoundServer
{
public:
    bool start(QString *error)
    {
        const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        const QString parec = QStandardPaths::findExecutable(QStringLiteral("parec"));
        if (pulseaudio.isEmpty() || parec.isEmpty()) {
            *error = QStringLiteral("pulseaudio and parec are needed (packages pulseaudio, pulseaudio-utils)");
            return false;
        }
        if (!m_home.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        const QString socket = m_home.filePath(QStringLiteral("native"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        environment.remove(QStringLiteral("PULSE_SERVER"));
        m_server.setProcessEnvironment(environment);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.start(pulseaudio,
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=error"),
                        QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=%1").arg(SinkName),
                        QStringLiteral("-L"),
                        QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket)});
        if (!m_server.waitForStarted()) {
            *error = QStringLiteral("pulseaudio did not start: %1").arg(m_server.errorString());
            return false;
        }
        m_address = QStringLiteral("unix:") + socket;
        // Ready once a client can talk to it.
        for (;;) {
            QProcess probe;
            probe.setProcessEnvironment(clientEnvironment());
            probe.start(QStandardPaths::findExecutable(QStringLiteral("pactl")), {QStringLiteral("info")});
            if (probe.waitForFinished() && probe.exitCode() == 0)
                return true;
            if (m_server.state() != QProcess::Running) {
                *error = QStringLiteral("pulseaudio ended at once");
                return false;
            }
            m_server.waitForFinished(100);
        }
    }

    ~SoundServer()
    {
        m_server.terminate();
        m_server.waitForFinished();
    }

    QString address() const { return m_address; }
    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), m_address);
        return environment;
    }

private:
    QTemporaryDir m_home;
    QProcess m_server;
    QString m_address;
};

SoundServer *g_server = nullptr;

// What the null sink plays, as 16-bit mono samples at RecordRate.
class Recorder
{
public:
    void start()
    {
        m_samples.clear();
        m_process.setProcessEnvironment(g_server->clientEnvironment());
        m_process.start(QStandardPaths::findExecutable(QStringLiteral("parec")),
                        {QStringLiteral("--device=%1.monitor").arg(SinkName), QStringLiteral("--raw"),
                         QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(RecordRate),
                         QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
        m_process.waitForStarted();
    }
    std::vector<qint16> stop()
    {
        m_process.terminate();
        m_process.waitForFinished();
        const QByteArray bytes = m_process.readAllStandardOutput();
        std::vector<qint16> samples(size_t(bytes.size() / 2));
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
        return samples;
    }

private:
    QProcess m_process;
    std::vector<qint16> m_samples;
};

// Until the player has finished the text; the event loop runs meanwhile.
void waitUntilFinished(SpeechPlayer &player, quint64 id)
{
    QEventLoop loop;
    QObject::connect(&player, &SpeechPlayer::finished, &loop, [&loop, id](quint64 done) {
        if (done == id)
            loop.quit();
    });
    loop.exec();
}

// Lets the event loop run for msecs, so the recording takes in the tail.
void runFor(int msecs)
{
    QEventLoop loop;
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec();
}

// Busy cores given by the argument: the text spoken and recorded, the gaps
// compared with the rendered text's.
void BM_SpeechGapsOnBusyMachine(benchmark::State &state)
{
    if (!g_setupError.isEmpty())
        return state.SkipWithError(qPrintable(g_setupError));
    const SpeechUtterance rendered = SpeechSynthesizer::synthesizeNow(Text, SpeechVoice{});
    if (rendered.sampleRate != RecordRate)
        return state.SkipWithError("the voice does not speak at 16 kHz");
    // The rendered speech's quiet stretches are taken a little more
    // generously: the sound server's resampling rounds a dip just below the
    // line to one just above it.
    const std::vector<Gap> renderedGaps = gapsOf(
        std::vector<qint16>(rendered.samples.cbegin(), rendered.samples.cend()), rendered.sampleRate, 2 * SilentPeak);

    const int renderedMSecs =
        spokenMSecs(std::vector<qint16>(rendered.samples.cbegin(), rendered.samples.cend()), rendered.sampleRate);

    SpeechPlayer player(SpeechOutput::create());
    Recorder recorder;
    double extra = 0, longestExtra = 0, heardGaps = 0, firstSound = 0, lost = 0;
    for (auto _ : state) {
        recorder.start();
        runFor(200); // the recording runs before the speech starts
        std::vector<qint16> heard;
        {
            const BusyCores busy(int(state.range(0)));
            QElapsedTimer clock;
            clock.start();
            const quint64 id = player.speak(Text);
            while (player.output()->elapsedUSecs() <= 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            firstSound += double(clock.nsecsElapsed()) / 1e6;
            waitUntilFinished(player, id);
        }
        runFor(300);
        heard = recorder.stop();
        if (const QString dump = qEnvironmentVariable("PARLENTA_BENCH_RECORDING"); !dump.isEmpty()) {
            QFile out(dump + QString::number(state.range(0)) + QStringLiteral(".raw"));
            out.open(QIODevice::WriteOnly);
            out.write(reinterpret_cast<const char *>(heard.data()), qint64(heard.size() * 2));
            QFile wav(dump + QStringLiteral("rendered.raw"));
            wav.open(QIODevice::WriteOnly);
            wav.write(reinterpret_cast<const char *>(rendered.samples.constData()), rendered.samples.size() * 2);
        }
        const std::vector<Gap> heardList = gapsOf(heard, RecordRate);
        const std::vector<Gap> extras = extraGaps(heardList, renderedGaps);
        heardGaps += double(heardList.size());
        extra += double(extras.size());
        // Speech cut short (its end dropped, say) is shorter than the
        // rendered speech with the silences added.
        int added = 0;
        for (const Gap &gap : extras)
            added += gap.lengthMSecs;
        lost += std::max(0, renderedMSecs + added - spokenMSecs(heard, RecordRate));
        for (const Gap &gap : extras) {
            longestExtra = std::max(longestExtra, double(gap.lengthMSecs));
            std::fprintf(stderr, "extra silence of %d ms at %d ms\n", gap.lengthMSecs, gap.startMSecs);
        }
    }
    const double runs = double(state.iterations());
    state.counters["extra_gaps"] = extra / runs;
    state.counters["longest_extra_ms"] = longestExtra;
    state.counters["heard_gaps"] = heardGaps / runs;
    state.counters["rendered_gaps"] = double(renderedGaps.size());
    state.counters["first_sound_ms"] = firstSound / runs;
    state.counters["lost_ms"] = lost / runs;
}
BENCHMARK(BM_SpeechGapsOnBusyMachine)->Arg(0)->Arg(2)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SoundServer server;
    g_server = &server;
    // Before anything asks for the sound devices, which connects to a server.
    if (server.start(&g_setupError)) {
        qputenv("PULSE_SERVER", server.address().toLocal8Bit());
    } else if (qEnvironmentVariable("CI") == QLatin1String("true")) {
        std::fprintf(stderr, "bench_speechgaps: %s\n", qPrintable(g_setupError));
        return 1;
    }
    qunsetenv("PARLENTA_SPEECH_SILENT");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
