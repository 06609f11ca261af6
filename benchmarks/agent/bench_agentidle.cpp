// The character at rest: the processor time its idle animations take, and the
// program's resident memory with a large character loaded and on screen.

#include "agent/agentcontrol.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

const QString Id = QStringLiteral("CharacterID");
// Long enough for several idle animations (one starts every 4 to 9 seconds).
constexpr int IdleSeconds = 30;

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void runEvents(int msecs)
{
    QEventLoop loop;
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec();
}

agent::AgentCharacter *showCharacter(agent::AgentControl &control, const QString &path,
                                     benchmark::State &state)
{
    const agent::AgentLoadResult loaded = control.Characters().Load(Id, path);
    if (!loaded.ok()) {
        state.SkipWithError(qPrintable(loaded.error));
        return nullptr;
    }
    bool shown = false;
    const int show = loaded.character->Show();
    QObject::connect(loaded.character, &agent::AgentCharacter::requestCompleted, &control,
                     [&shown, show](const agent::AgentRequest &r) { shown = shown || r.id == show; });
    while (!shown)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return loaded.character;
}

// Processor time while the character stands idle, in percent of one core.
void BM_IdleCpu(benchmark::State &state, const QString &path)
{
    agent::AgentControl control;
    if (!showCharacter(control, path, state))
        return;
    runEvents(500); // the rest pose settles
    for (auto _ : state) {
        const double before = processCpuSeconds();
        runEvents(IdleSeconds * 1000);
        const double used = processCpuSeconds() - before;
        state.SetIterationTime(IdleSeconds);
        state.counters["cpu_percent"] = 100.0 * used / IdleSeconds;
    }
}

// Resident memory of the whole program with the character on screen and idling.
void BM_ResidentWithCharacter(benchmark::State &state, const QString &path)
{
    agent::AgentControl control;
    agent::AgentCharacter *character = showCharacter(control, path, state);
    if (!character)
        return;
    for (auto _ : state) {
        character->Speak(QStringLiteral("Here is the first question of the quiz."));
        runEvents(6000);
        state.counters["file_MB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
        state.counters["rss_MB"] = residentMegabytes();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PARLENTA_SPEECH_SILENT", "1"); // no sound server needed; the same timeline runs
    QApplication app(argc, argv);
    const QString genie = QStringLiteral(PARLENTA_SHARED_DIR "/agent-characters/Genie.acs");
    const QString orla = QStringLiteral(PARLENTA_APP_DIR "/msagent/chars/Orla.acs");
    benchmark::RegisterBenchmark("BM_IdleCpu/Orla", BM_IdleCpu, orla)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_IdleCpu/Genie", BM_IdleCpu, genie)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_ResidentWithCharacter/Genie", BM_ResidentWithCharacter, genie)->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
