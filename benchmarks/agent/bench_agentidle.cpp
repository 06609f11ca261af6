// The running program at rest: resident memory and processor time of the real
// program (its own start-up, the quiz window, a character on screen, speech
// through the sound device when there is one) after it has idled, against a
// bare Qt window with one label started in the same run. The program is
// driven by PARLENTA_BENCH_CHARACTER: it accepts the terms, loads the
// character and picks Section A, whose first question the character reads.
// Target: at most 48 MB resident with the largest shared character (held
// whole in memory, so that a file changed on disk cannot change it) after
// minutes of idling. One case for our own character and one for every character file of
// the shared folder, largest first; --benchmark_filter=Genie picks one.
//
// Measured offscreen without a sound device, 60 s idle, with the quiz linked
// into the program: Genie (2 MB) 33.3 MB, Orla 33.5 MB, the bare window 24 MB.
// With one heap arena and a 128 KB mmap threshold: 33.7 and 33.3 MB, so the
// program no longer sets them. With speech on a sound device and the quiz as
// a module: 44 MB. With the character file held whole, speech on a
// PulseAudio null sink under Xvfb, 60 s idle: Robby (2.5 MB) 48.09 MB,
// Genie 48.11, Orla 47.40; once picture boxes read their 2x pictures only
// on scaled screens: Robby 47.96, Genie 47.88, Orla 47.34, the bare window 26.9.
// With the quiz in a module beside private shared libraries: Robby 48.43 and
// 48.07, Genie 48.53, Orla 47.72; once libzip (and the libcrypto it brings)
// is loaded only to read a deck package: Robby 47.04, Genie 46.75, Orla
// 45.91, the bare window 27.3.
//
// Runs on the display in DISPLAY (for instance under xvfb-run), else
// offscreen. PARLENTA_BENCH_IDLE_SECONDS sets the idle time (default 120).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

int idleSeconds()
{
    const int fromEnvironment = qEnvironmentVariableIntValue("PARLENTA_BENCH_IDLE_SECONDS");
    return fromEnvironment > 0 ? fromEnvironment : 120;
}

// The character files of the shared folder, largest first.
QFileInfoList sharedCharacters()
{
    return QDir(QStringLiteral(PARLENTA_SHARED_DIR "/agent-characters"))
        .entryInfoList({QStringLiteral("*.acs")}, QDir::Files, QDir::Size);
}

double residentMegabytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// User and system processor time of the process so far, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

QProcessEnvironment environmentFor(const QString &character)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("DISPLAY")) && !environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Qt's own file dialog, which the driver answers.
    environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QString());
    environment.remove(QStringLiteral("PARLENTA_SPEECH_SILENT"));
    environment.remove(QStringLiteral("PARLENTA_EXIT_AT_FIRST_PAINT"));
    if (!character.isEmpty())
        environment.insert(QStringLiteral("PARLENTA_BENCH_CHARACTER"), character);
    return environment;
}

void BM_RunningQuizAtRest(benchmark::State &state, const QString &character)
{
    if (!QFileInfo::exists(character))
        return state.SkipWithError("the character file is missing");
    const int seconds = idleSeconds();
    for (auto _ : state) {
        QProcess bare;
        bare.setProcessEnvironment(environmentFor(QString()));
        bare.start(QStringLiteral(BARE_LABEL_PROGRAM), {});
        QProcess program;
        program.setProcessEnvironment(environmentFor(character));
        program.start(QStringLiteral(PARLENTA_PROGRAM), {});
        if (!bare.waitForStarted() || !program.waitForStarted())
            return state.SkipWithError("a program did not start");
        // The first half lets the program load, speak and settle; the
        // processor time counts over the second half only.
        QThread::sleep(seconds / 2);
        const double cpuBefore = cpuSeconds(program.processId());
        QThread::sleep(seconds - seconds / 2);
        const double cpuUsed = cpuSeconds(program.processId()) - cpuBefore;
        if (program.state() != QProcess::Running)
            return state.SkipWithError("the program ended early");
        state.counters["rss_MB"] = residentMegabytes(program.processId());
        state.counters["bare_rss_MB"] = residentMegabytes(bare.processId());
        state.counters["cpu_percent"] = 100.0 * cpuUsed / (seconds - seconds / 2);
        state.counters["file_MB"] = double(QFileInfo(character).size()) / (1024.0 * 1024.0);
        state.SetIterationTime(seconds);
        program.kill();
        bare.kill();
        program.waitForFinished();
        bare.waitForFinished();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QFileInfoList characters{QFileInfo(QStringLiteral(PARLENTA_APP_DIR "/msagent/chars/Orla.acs"))};
    characters += sharedCharacters();
    for (const QFileInfo &character : characters) {
        // Names without blanks, so that a filter can name any of them.
        const QString name = QStringLiteral("BM_RunningQuizAtRest/") + character.baseName().remove(QLatin1Char(' '));
        benchmark::RegisterBenchmark(name.toStdString().c_str(), BM_RunningQuizAtRest, character.filePath())
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
