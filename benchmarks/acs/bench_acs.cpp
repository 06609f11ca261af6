// Speed and memory of the character file library on real characters:
// - opening the largest file (what "parlenta-acs info" does): target at most
//   4 times reading its bytes, measured in the same run (about 3 times here);
// - decoding every image of a 2 MB character (the palette indices the frames
//   are drawn from): target < 60 ms;
// - the memory this takes, as counters (file bytes, decoded bytes, peak RSS);
// - opening each Agent 1.5 file of the shared folders (Miku, Check, ALIEN)
//   against Agent 2.0 files of similar size and against the same character
//   written as an Agent 2.0 file: target at most 1.5 times the time of an
//   Agent 2.0 file of the same size, and no more heap held while loaded
//   ("held_KB"). Run one file at a time (--benchmark_filter=Open/ALIEN) for a
//   "peak_rss_MB" of that file alone.
// The files come from PARLENTA_SHARED_DIR/agent-characters and
// PARLENTA_SHARED_DIR/agent-1.5-samples.

#include "acs/acsfile.h"
#include "acs/acswriter.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <QTemporaryDir>

#include <malloc.h>
#include <sys/resource.h>

namespace {

QString sharedRoot()
{
    const QString fromEnvironment = qEnvironmentVariable("PARLENTA_SHARED_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(PARLENTA_SHARED_DIR) : fromEnvironment;
}

QString sharedFolder()
{
    return sharedRoot() + QStringLiteral("/agent-characters");
}

// Agent 2.0 character files of the shared folder, largest first.
QFileInfoList characterFiles()
{
    QFileInfoList result;
    const QFileInfoList all = QDir(sharedFolder()).entryInfoList({QStringLiteral("*.acs")}, QDir::Files, QDir::Size);
    for (const QFileInfo &info : all) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray::fromHex("C3ABCDAB"))
            result.append(info);
    }
    return result;
}

// The file nearest to 'bytes' in size.
QString fileNear(qint64 bytes)
{
    QString best;
    qint64 bestDistance = -1;
    for (const QFileInfo &info : characterFiles()) {
        const qint64 distance = qAbs(info.size() - bytes);
        if (bestDistance < 0 || distance < bestDistance) {
            best = info.filePath();
            bestDistance = distance;
        }
    }
    return best;
}

double peakRssMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Reading the largest file's bytes and nothing else: the floor under opening.
void BM_ReadLargestFileBytes(benchmark::State &state)
{
    const QFileInfoList files = characterFiles();
    if (files.isEmpty())
        return state.SkipWithError("no character files in the shared folder");
    const QString path = files.first().filePath();
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return state.SkipWithError("cannot read the file");
        benchmark::DoNotOptimize(file.readAll().size());
    }
    state.SetLabel(QFileInfo(path).fileName().toStdString());
}

// Opening the largest file: reading it and checking every structure and
// reference in it, without decoding pictures. "times_reading" is the time
// against reading the bytes alone, measured in the same run.
void BM_OpenLargestFile(benchmark::State &state)
{
    const QFileInfoList files = characterFiles();
    if (files.isEmpty())
        return state.SkipWithError("no character files in the shared folder");
    const QString path = files.first().filePath();
    QElapsedTimer clock;
    qint64 openNanoseconds = 0;
    qint64 opens = 0;
    for (auto _ : state) {
        clock.start();
        auto file = acs::CharacterFile::open(path);
        openNanoseconds += clock.nsecsElapsed();
        ++opens;
        if (!file)
            return state.SkipWithError(qPrintable(file.errorMessage()));
        benchmark::DoNotOptimize(file->animations().size());
    }
    qint64 readNanoseconds = 0;
    for (qint64 i = 0; i < opens; ++i) {
        clock.start();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            benchmark::DoNotOptimize(file.readAll().size());
        readNanoseconds += clock.nsecsElapsed();
    }
    state.SetLabel(QFileInfo(path).fileName().toStdString());
    state.counters["file_MB"] = files.first().size() / 1e6;
    state.counters["times_reading"] = readNanoseconds > 0 ? double(openNanoseconds) / double(readNanoseconds) : 0;
}

void BM_DecodeAllImages(benchmark::State &state)
{
    const QString path = fileNear(2'000'000);
    if (path.isEmpty())
        return state.SkipWithError("no character files in the shared folder");
    auto file = acs::CharacterFile::open(path);
    if (!file)
        return state.SkipWithError(qPrintable(file.errorMessage()));
    qint64 decodedBytes = 0;
    for (auto _ : state) {
        file->clearImageCache();
        decodedBytes = 0;
        for (int i = 0; i < file->imageCount(); ++i) {
            auto image = file->image(i);
            if (!image)
                return state.SkipWithError(qPrintable(image.errorMessage()));
            decodedBytes += (*image)->pixels.size();
            benchmark::DoNotOptimize((*image)->pixels.constData());
        }
    }
    state.SetLabel(QFileInfo(path).fileName().toStdString());
    state.counters["images"] = file->imageCount();
    state.counters["file_MB"] = file->fileSize() / 1e6;
    state.counters["argb_MB"] = decodedBytes / 1e6;
    state.counters["cached_index_MB"] = file->imageCacheBytes() / 1e6;
    state.counters["peak_rss_MB"] = peakRssMegabytes();
}

// Every frame of every animation, with the decoded images thrown away before
// each pass (argument 1: what a character costs the first time it plays) or
// kept (argument 0: frames whose images are cached already). A frame that
// fails to render is a fault, not a fast frame.
void BM_RenderEveryFrame(benchmark::State &state)
{
    const QString path = fileNear(2'000'000);
    if (path.isEmpty())
        return state.SkipWithError("no character files in the shared folder");
    auto file = acs::CharacterFile::open(path);
    if (!file)
        return state.SkipWithError(qPrintable(file.errorMessage()));
    const bool cold = state.range(0) != 0;
    int frames = 0;
    for (auto _ : state) {
        if (cold)
            file->clearImageCache();
        frames = 0;
        for (const acs::Animation &animation : file->animations()) {
            for (int f = 0; f < animation.frames.size(); ++f, ++frames) {
                const acs::ErrorOr<QImage> frame = file->renderFrame(animation, f);
                if (frame.isError())
                    return state.SkipWithError(qPrintable(frame.errorMessage()));
                benchmark::DoNotOptimize(frame.value().constBits());
            }
        }
    }
    state.SetLabel(QFileInfo(path).fileName().toStdString() + (cold ? " cold" : " cached"));
    state.counters["frames"] = frames;
    state.counters["cached_index_MB"] = file->imageCacheBytes() / 1e6;
}

void BM_WriteCharacter(benchmark::State &state)
{
    const QString path = fileNear(2'000'000);
    if (path.isEmpty())
        return state.SkipWithError("no character files in the shared folder");
    auto file = acs::CharacterFile::open(path);
    if (!file)
        return state.SkipWithError(qPrintable(file.errorMessage()));
    const auto data = file->toData();
    qint64 written = 0;
    for (auto _ : state) {
        auto bytes = acs::writeCharacter(*data);
        written = bytes ? bytes->size() : 0;
    }
    state.SetLabel(QFileInfo(path).fileName().toStdString());
    state.counters["original_MB"] = file->fileSize() / 1e6;
    state.counters["written_MB"] = written / 1e6;
}

// Bytes of heap in use, to see what an open character holds.
qint64 heapInUse()
{
    return qint64(mallinfo2().uordblks) + qint64(mallinfo2().hblkhd);
}

// Opening one file: the time, the heap the open character holds ("held_KB")
// and the process's peak resident memory so far.
void BM_Open(benchmark::State &state, const QString &path)
{
    qint64 held = 0;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        auto file = acs::CharacterFile::open(path);
        if (!file)
            return state.SkipWithError(qPrintable(file.errorMessage()));
        held = heapInUse() - before;
        benchmark::DoNotOptimize(file->animations().size());
    }
    state.counters["file_KB"] = QFileInfo(path).size() / 1e3;
    state.counters["held_KB"] = held / 1e3;
    state.counters["peak_rss_MB"] = peakRssMegabytes();
}

// The Agent 1.5 files, the Agent 2.0 files nearest to them in size, and each
// Agent 1.5 character written as an Agent 2.0 file (into 'scratch').
void registerOpenBenchmarks(const QTemporaryDir &scratch)
{
    const QStringList agent15{sharedFolder() + QStringLiteral("/Miku.acs"), sharedFolder() + QStringLiteral("/Check.acs"),
                              sharedRoot() + QStringLiteral("/agent-1.5-samples/ALIEN.ACS")};
    QStringList paths;
    for (const QString &path : agent15) {
        if (!QFileInfo::exists(path))
            continue;
        paths << path << fileNear(QFileInfo(path).size());
        auto file = acs::CharacterFile::open(path);
        const auto data = file ? file->toData() : acs::ErrorOr<acs::CharacterData>(file.error());
        if (!data)
            continue;
        const QString copy = scratch.filePath(QFileInfo(path).completeBaseName() + QStringLiteral(" as 2.0.acs"));
        if (acs::saveCharacter(*data, copy))
            paths << copy;
    }
    paths.removeDuplicates();
    for (const QString &path : std::as_const(paths))
        benchmark::RegisterBenchmark(("Open/" + QFileInfo(path).fileName()).toStdString().c_str(), BM_Open, path)
            ->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ReadLargestFileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLargestFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAllImages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderEveryFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCharacter)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    const QTemporaryDir scratch;
    registerOpenBenchmarks(scratch);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
