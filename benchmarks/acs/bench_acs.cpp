// Speed and memory of the character file library on real characters:
// - opening the largest file (what "parlenta-acs info" does): target at most
//   4 times reading its bytes, measured in the same run (about 3 times here);
// - decoding every image of a 2 MB character to 32-bit pictures: target < 60 ms;
// - the memory this takes, as counters (file bytes, decoded bytes, peak RSS).
// The files come from PARLENTA_SHARED_DIR/agent-characters.

#include "acs/acsfile.h"
#include "acs/acswriter.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>

namespace {

QString sharedFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("PARLENTA_SHARED_DIR");
    return (fromEnvironment.isEmpty() ? QStringLiteral(PARLENTA_SHARED_DIR) : fromEnvironment)
           + QStringLiteral("/agent-characters");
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

void BM_DecodeAllImagesTo32Bit(benchmark::State &state)
{
    const QString path = fileNear(2'000'000);
    if (path.isEmpty())
        return state.SkipWithError("no character files in the shared folder");
    auto file = acs::CharacterFile::open(path);
    if (!file)
        return state.SkipWithError(qPrintable(file.errorMessage()));
    const acs::CharacterInfo &info = file->info();
    qint64 decodedBytes = 0;
    for (auto _ : state) {
        file->clearImageCache();
        decodedBytes = 0;
        for (int i = 0; i < file->imageCount(); ++i) {
            auto image = file->image(i);
            if (!image)
                return state.SkipWithError(qPrintable(image.errorMessage()));
            const QImage picture = (*image)->toArgb32(info.palette, info.transparentIndex);
            decodedBytes += picture.sizeInBytes();
            benchmark::DoNotOptimize(picture.constBits());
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

} // namespace

BENCHMARK(BM_ReadLargestFileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLargestFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAllImagesTo32Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderEveryFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCharacter)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
