#include "acs/acs15file.h"
#include "acs/acsfile.h"

#include "acs15testcharacter.h"

#include "missing.h"

#include <QDir>
#include <QTest>

#include <functional>

// Agent 1.5 character files: a character built here and the real ones of the
// shared folder open as the same in-memory character an Agent 2.0 file gives,
// and every kind of damage gives a message that names the format.

using binary::put16;
using binary::put32;

namespace {

// How many pixels of a frame are drawn (not transparent).
int drawnPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) != 0;
    return count;
}

} // namespace

class TestAcs15File : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtCharacter();
    void builtCharacterFrames();
    void mouthPictures_data();
    void mouthPictures();
    void sharedFiles_data();
    void sharedFiles();
    void damaged_data();
    void damaged();
};

void TestAcs15File::builtCharacter()
{
    const QByteArray bytes = acs15test::makeCharacter().file();
    const auto file = acs::CharacterFile::fromData(bytes);
    QVERIFY2(file.hasValue(), qPrintable(file.errorMessage()));
    const acs::CharacterInfo &info = file->info();
    QCOMPARE(file->fileSize(), bytes.size());
    QCOMPARE(info.name(), QStringLiteral("Tess"));
    QCOMPARE(info.description(), QStringLiteral("A test character"));
    QCOMPARE(info.guid, QUuid(QStringLiteral("{0E1D2C3B-4A59-6877-8695-A4B3C2D1E0F0}")));
    QCOMPARE(info.width, acs15test::Width);
    QCOMPARE(info.height, acs15test::Height);
    QCOMPARE(info.transparentIndex, acs15test::Transparent);
    QVERIFY(info.balloonSizeToText());
    QCOMPARE(info.palette, (QList<QRgb>{qRgb(255, 0, 255), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}));

    QVERIFY(info.voice.has_value());
    QCOMPARE(info.voice->engineId, QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555555}")));
    QCOMPARE(info.voice->modeId, QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555556}")));
    QCOMPARE(info.voice->speed, 150u);
    QCOMPARE(info.voice->pitch, 220);
    QVERIFY(!info.voice->hasExtraData);

    QVERIFY(info.balloon.has_value());
    QCOMPARE(info.balloon->lines, 3);
    QCOMPARE(info.balloon->charactersPerLine, 30);
    QCOMPARE(info.balloon->backgroundColor, QColor(255, 255, 0xE1));
    QCOMPARE(info.balloon->borderColor, QColor(0, 0, 255));
    QCOMPARE(info.balloon->fontName, QStringLiteral("Tahoma"));
    QCOMPARE(info.balloon->fontHeight, -11);
    QCOMPARE(info.balloon->fontWeight, 700);
    QVERIFY(info.balloon->italic);

    QCOMPARE(info.stateAnimations(QStringLiteral("SPEAKING")), QStringList{QStringLiteral("Speak")});
    QCOMPARE(info.stateAnimations(QStringLiteral("Showing")), QStringList{QStringLiteral("Wave")});
}

void TestAcs15File::builtCharacterFrames()
{
    const auto file = acs::CharacterFile::fromData(acs15test::makeCharacter().file());
    QVERIFY2(file.hasValue(), qPrintable(file.errorMessage()));
    QCOMPARE(file->animations().size(), 3);
    // Two pictures of Wave, one of WaveReturn, one of Speak and its mouth.
    QCOMPARE(file->imageCount(), 5);
    QCOMPARE(file->soundCount(), 0);

    const acs::Animation *wave = file->animation(QStringLiteral("wave"));
    QVERIFY(wave);
    QCOMPARE(wave->transition, acs::TransitionType::ReturnAnimation);
    QCOMPARE(wave->returnAnimation, QStringLiteral("WaveReturn"));
    QCOMPARE(wave->frames.size(), 3);
    QCOMPARE(wave->frames[1].duration, 20);
    // The frame names sound 5, which the file does not hold: it plays nothing.
    QVERIFY(!wave->frames[1].hasSound());
    QCOMPARE(wave->frames[2].images, (QList<acs::FrameImage>{{0, 0, 0}}));
    QCOMPARE(file->animation(QStringLiteral("WaveReturn"))->transition, acs::TransitionType::None);

    // Frame 1 shows the second picture: colour 2 (green) at 20..29, 5..14.
    const auto second = file->renderFrame(*wave, 1);
    QVERIFY2(second.hasValue(), qPrintable(second.errorMessage()));
    QCOMPARE(second->size(), QSize(acs15test::Width, acs15test::Height));
    QCOMPARE(second->pixel(20, 5), qRgb(0, 255, 0));
    QCOMPARE(second->pixel(29, 14), qRgb(0, 255, 0));
    QCOMPARE(qAlpha(second->pixel(0, 0)), 0);
    QCOMPARE(drawnPixels(*second), 100);
    const auto shape = file->frameRegion(*wave, 1);
    QVERIFY(shape.hasValue());
    QCOMPARE(shape->boundingRect(), QRect(0, 0, acs15test::Width, acs15test::Height));
}

void TestAcs15File::mouthPictures_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QRgb>("mouthColour"); // at 30, 20
    // Shape 0 has no picture of its own: the frame shows as it is (colour 1).
    QTest::newRow("closed: no picture") << int(acs::MouthShape::Closed) << qRgb(255, 0, 0);
    QTest::newRow("wide 3: its picture") << int(acs::MouthShape::Wide3) << qRgb(0, 255, 0);
    QTest::newRow("narrow: not stored") << int(acs::MouthShape::Narrow) << qRgb(255, 0, 0);
}

void TestAcs15File::mouthPictures()
{
    QFETCH(int, shape);
    QFETCH(QRgb, mouthColour);
    const auto file = acs::CharacterFile::fromData(acs15test::makeCharacter().file());
    QVERIFY2(file.hasValue(), qPrintable(file.errorMessage()));
    const acs::Animation *speak = file->animation(QStringLiteral("Speak"));
    QVERIFY(speak);
    QCOMPARE(speak->frames[0].overlays.size(), 1);
    const auto frame = file->renderFrame(*speak, 0, acs::MouthShape(shape));
    QVERIFY2(frame.hasValue(), qPrintable(frame.errorMessage()));
    QCOMPARE(frame->pixel(30, 20), mouthColour);
    QCOMPARE(frame->pixel(35, 21), mouthColour);
    QCOMPARE(frame->pixel(20, 10), qRgb(255, 0, 0)); // outside the mouth
}

void TestAcs15File::sharedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("transparentIndex");
    QTest::addColumn<int>("animations");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("overlays");
    QTest::addColumn<int>("states");
    QTest::addColumn<QString>("animation");
    QTest::addColumn<QString>("returnAnimation");
    const QString shared = qEnvironmentVariable("PARLENTA_SHARED_DIR");
    const QDir folder(shared + QStringLiteral("/agent-characters"));
    for (const char *file : {"Miku.acs", "Check.acs"}) {
        if (shared.isEmpty() || !folder.exists(QLatin1String(file)))
            PARLENTA_MISSING(QStringLiteral("the shared character file %1").arg(folder.filePath(QLatin1String(file))));
    }
    QTest::newRow("Miku") << folder.filePath(QStringLiteral("Miku.acs")) << "Miku" << QSize(128, 256) << 47 << 4 << 4
                          << 7 << 3 << "Greet" << "";
    QTest::newRow("Check") << folder.filePath(QStringLiteral("Check.acs")) << "Checkmate" << QSize(128, 128) << 252
                           << 20 << 56 << 0 << 12 << "Surprised" << "SurprisedReturn";
}

void TestAcs15File::sharedFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(int, transparentIndex);
    QFETCH(int, animations);
    QFETCH(int, frames);
    QFETCH(int, overlays);
    QFETCH(int, states);
    QFETCH(QString, animation);
    QFETCH(QString, returnAnimation);

    const auto file = acs::CharacterFile::open(path);
    QVERIFY2(file.hasValue(), qPrintable(file.errorMessage()));
    const acs::CharacterInfo &info = file->info();
    QCOMPARE(info.name(), name);
    QCOMPARE(QSize(info.width, info.height), size);
    QCOMPARE(int(info.transparentIndex), transparentIndex);
    QCOMPARE(info.palette.size(), 256);
    QCOMPARE(info.states.size(), states);
    QVERIFY(info.voice.has_value());
    QVERIFY(info.balloon.has_value());
    QCOMPARE(file->animations().size(), animations);
    int frameCount = 0, overlayCount = 0;
    for (const acs::Animation &each : file->animations()) {
        frameCount += int(each.frames.size());
        for (const acs::Frame &frame : each.frames)
            overlayCount += int(frame.overlays.size());
        // Every animation's first frame draws something.
        const auto first = file->renderFrame(each, 0);
        QVERIFY2(first.hasValue(), qPrintable(first.errorMessage()));
        QVERIFY2(drawnPixels(*first) > 0, qPrintable(each.name));
    }
    QCOMPARE(frameCount, frames);
    QCOMPARE(overlayCount, overlays);
    const acs::Animation *listed = file->animation(animation);
    QVERIFY(listed);
    QCOMPARE(listed->returnAnimation, returnAnimation);
}

void TestAcs15File::damaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mentions");

    const acs15test::Character good = acs15test::makeCharacter();
    auto row = [&](const char *name, const QString &mentions, const std::function<void(acs15test::Character &)> &damage) {
        acs15test::Character c = good;
        damage(c);
        QTest::newRow(name) << c.file() << mentions;
    };
    auto stored = [&](const char *name, const QString &mentions,
                      const std::function<void(QList<std::pair<QString, QByteArray>> &)> &damage) {
        auto streams = good.streams();
        damage(streams);
        QTest::newRow(name) << compoundtest::document(streams) << mentions;
    };
    const auto character = [](acs15test::Character &c) -> QByteArray & { return c.character; };
    auto anim = [](acs15test::Character &c, int i) -> QByteArray & { return c.animations[i].second; };

    QTest::newRow("compound document cut short") << good.file().left(700) << "is not in the file";
    stored("no char.acf", "no \"char.acf\" stream", [](auto &s) { s[0].first = QStringLiteral("other.acf"); });
    stored("an animation stream missing", "\"anim2.aaf\", which the file does not hold", [](auto &s) { s.removeAt(2); });
    stored("char.acf of another kind", "signature ABCDABC4", [](auto &s) { put32(s[0].second, 0, 0xABCDABC4); });
    stored("char.acf shorter than its header", "shorter than its header", [](auto &s) { s[0].second.truncate(10); });
    stored("char.acf promises more than it holds", "where its header promises",
           [](auto &s) { put32(s[0].second, 8, 0x7FFFFFFF); });
    stored("char.acf decodes to a huge size", "cannot come from", [](auto &s) { put32(s[0].second, 4, 0xFFFFFFF0); });
    stored("char.acf does not decompress", "cannot be decompressed", [](auto &s) { s[0].second[12] = 1; });
    stored("animation decodes to a huge size", "cannot come from", [](auto &s) { put32(s[1].second, 9, 0x7FFFFFFF); });
    stored("uncompressed animation of the wrong size", "claims",
           [](auto &s) { s[3].second[8] = 0; put32(s[3].second, 9, 5); });
    row("char.acf cut short", "runs past the end", [&](auto &c) { character(c).chop(10); });
    row("character version 2", "version 2.31 is not 1.x", [&](auto &c) { put16(character(c), c.versionAt + 2, 2); });
    row("huge animation count", "more than the block can hold",
        [&](auto &c) { put16(character(c), c.animationCountAt, 0xFFFF); });
    row("palette of 257 colours", "more than 256", [&](auto &c) { put32(character(c), c.paletteCountAt, 257); });
    row("huge picture count", "more than the block can hold",
        [&](auto &c) { put16(anim(c, 0), c.pictureCountAt, 0xFFFF); });
    row("picture not the character's size", "where 64 x 40 pixels take 2560",
        [&](auto &c) { put32(anim(c, 2), c.pictureSizeAt, 2000); });
    row("picture region damaged", "region header", [&](auto &c) { put32(anim(c, 0), c.regionAt, 99); });
    row("frame shows a missing picture", "frame 0 shows picture 7 of 2",
        [&](auto &c) { put16(anim(c, 0), c.firstFrameAt, 7); });
    row("frame with branch data", "exit or branch data", [&](auto &c) { anim(c, 0)[c.firstFrameAt + 7] = 1; });
    row("mouth shape 9", "mouth shape 9", [&](auto &c) { anim(c, 2)[c.mouthShapeAt] = 9; });
    row("mouth picture of the wrong size", "mouth picture holds 17 bytes",
        [&](auto &c) { put32(anim(c, 2), c.mouthSizeAt, 17); });
    row("animation cut short", "runs past the end", [&](auto &c) { anim(c, 2).chop(3); });
}

void TestAcs15File::damaged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mentions);
    const auto file = acs::CharacterFile::fromData(bytes);
    QVERIFY(file.isError());
    const QString message = file.errorMessage();
    QVERIFY2(message.startsWith(QLatin1String("ACS: this Agent 1.5 character file cannot be read: ")), qPrintable(message));
    QVERIFY2(message.contains(mentions), qPrintable(message));
}

QTEST_MAIN(TestAcs15File)
#include "tst_acs15file.moc"
