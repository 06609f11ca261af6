// Start-up to the terms window painted, against a bare Qt window with one
// label, both started in the same run and taking turns so that the machine's
// load falls on both alike. Each program is started with
// PARLENTA_EXIT_AT_FIRST_PAINT and reports the monotonic clock at its first
// paint; the time counts from just before the start. Target: the program at
// most 1.3 times the bare window (medians).
//
// Measured on two cores at a load average of 16: the program with the quiz
// linked in, 687 ms against 459 ms bare (1.50); the same program without the
// quiz's libraries (speech, sound, Jet), as when the quiz was a module loaded
// after the terms, 572 ms against 453 ms (1.26) and 328 ms against 242 ms
// (1.35) in two runs. With the quiz as a module on a quieter machine: 1.18.
//
// Where the time over the bare window goes (two cores, load about 11, 11
// interleaved rounds): bare window 121 ms; bare window with the quiz's
// libraries preloaded (Qt Multimedia, Charts and SQL, espeak-ng, Flite,
// libmdb, libsndfile and the 30-odd libraries they bring) 164 ms (1.36);
// the program 213 ms (1.76). Nothing of the quiz runs before the terms window
// paints, so the libraries are the larger part; they can wait only if the
// code that links them is loaded later. The rest is the terms window itself:
// its tiled background alone takes 4 to 35 ms, because drawing under the
// window's clip region makes Qt hand the fills to two threads of its own and
// wait for them, which on a busy machine is slow.
//
// With the quiz back in a module and the libraries the program shares with
// it as private shared libraries (one copy of each in the process), on a
// quiet machine, medians of 21: on Xvfb 103 / 129 ms (1.25), 99 / 118 ms
// (1.19) and 97 / 123 ms (1.27); offscreen 58 / 60 ms (1.03). The quiz
// linked into the program, the same day: 1.95 offscreen with a build running.
//
// Runs on the display in DISPLAY (for instance under xvfb-run), else offscreen.

#include <QProcess>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Seconds from the start to the first paint, or a negative number when the
// program did not report one.
double startToFirstPaint(const QString &program)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PARLENTA_EXIT_AT_FIRST_PAINT"), QStringLiteral("1"));
    if (!environment.contains(QStringLiteral("DISPLAY")) && !environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const double started = monotonicSeconds();
    process.start(program, {});
    if (!process.waitForFinished(20000))
        return -1;
    const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 2 || words[0] != "first-paint")
        return -1;
    return words[1].toDouble() - started;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_StartToFirstPaint(benchmark::State &state)
{
    std::vector<double> bare;
    std::vector<double> program;
    // One start of each first, so both find their libraries in the page cache.
    startToFirstPaint(QStringLiteral(BARE_LABEL_PROGRAM));
    startToFirstPaint(QStringLiteral(PARLENTA_PROGRAM));
    for (auto _ : state) {
        const double b = startToFirstPaint(QStringLiteral(BARE_LABEL_PROGRAM));
        const double p = startToFirstPaint(QStringLiteral(PARLENTA_PROGRAM));
        if (b < 0 || p < 0)
            return state.SkipWithError("a program did not report its first paint");
        bare.push_back(b);
        program.push_back(p);
        state.SetIterationTime(p);
    }
    state.counters["bare_ms"] = median(bare) * 1000;
    state.counters["parlenta_ms"] = median(program) * 1000;
    state.counters["ratio"] = median(program) / median(bare);
}
BENCHMARK(BM_StartToFirstPaint)->UseManualTime()->Iterations(21)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
