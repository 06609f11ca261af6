/*
 * Checks that Agent 1.5 character files, read by acs::CharacterFile::fromData or open, give the
 * same CharacterInfo, animations, pictures and sounds that an Agent 2.0 file gives. A character
 * built by acs15test::makeCharacter supplies known values for header fields, frames, branches,
 * mouth overlays and one sound. The samples in the shared folders supply counts that are tallied
 * across all their frames. The damaged rows patch copies of the built character at offsets it
 * records, and each must fail with the Agent 1.5 prefix and a phrase that names the fault.
 */
#include "acs/acsfile.h"
#include "acs/acssound.h"

#include "acs15testcharacter.h"
#include "acssharedsamples.h"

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
    // Any non-zero alpha counts, so half-transparent pixels count as drawn too, and the result is
    // at most width times height.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) != 0;
    return count;
}

} // namespace

// Qt Test runs each private slot in turn, and a slot named x_data fills the rows that slot x is
// then run with, once per row.
class TestAcs15File : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtCharacter_data();
    void builtCharacter();
    void builtCharacterFrames();
    void builtCharacterSounds();
    void mouthPictures_data();
    void mouthPictures();
    void sharedFiles_data();
    void sharedFiles();
    void damaged_data();
    void damaged();
};

// Version 1.31 and version 1.30, whose balloon record lacks the byte after
// the italic flag: everything after it must still read the same.
void TestAcs15File::builtCharacter_data()
{
    // The column holds the minor version passed to makeCharacter: 0x1F for the row named 1.31 and
    // 0x1E for the row named 1.30.
    QTest::addColumn<int>("minorVersion");
    QTest::newRow("1.31") << 0x1F;
    QTest::newRow("1.30") << 0x1E;
}

void TestAcs15File::builtCharacter()
{
    QFETCH(int, minorVersion);
    // The bytes are kept so that fileSize can be compared with the size of exactly what was
    // parsed.
    const QByteArray bytes = acs15test::makeCharacter(uint16_t(minorVersion)).file();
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
    // The voice block is read whole, so the speed, the pitch and the absence of extra data are all
    // checked as well as the two identifiers.
    QCOMPARE(info.voice->speed, 150u);
    QCOMPARE(info.voice->pitch, 220);
    QVERIFY(!info.voice->hasExtraData);

    QVERIFY(info.balloon.has_value());
    QCOMPARE(info.balloon->lines, 3);
    QCOMPARE(info.balloon->charactersPerLine, 30);
    QCOMPARE(info.balloon->backgroundColor, QColor(255, 255, 0xE1));
    QCOMPARE(info.balloon->borderColor, QColor(0, 0, 255));
    QCOMPARE(info.balloon->fontName, QStringLiteral("Tahoma"));
    // A negative font height is expected as it was stored, not made positive.
    QCOMPARE(info.balloon->fontHeight, -11);
    QCOMPARE(info.balloon->fontWeight, 700);
    QVERIFY(info.balloon->italic);

    // The two state names are written in different capitalisation from each other, and both must
    // find their one animation.
    QCOMPARE(info.stateAnimations(QStringLiteral("SPEAKING")), QStringList{QStringLiteral("Speak")});
    QCOMPARE(info.stateAnimations(QStringLiteral("Showing")), QStringList{QStringLiteral("Wave")});
    // Three animations (Wave, WaveReturn and Speak) and five pictures are expected whichever minor
    // version wrote the balloon record.
    QCOMPARE(file->animations().size(), 3);
    QCOMPARE(file->imageCount(), 5);
}

void TestAcs15File::builtCharacterFrames()
{
    // Without an argument makeCharacter builds its default minor version.
    const auto file = acs::CharacterFile::fromData(acs15test::makeCharacter().file());
    QVERIFY2(file.hasValue(), qPrintable(file.errorMessage()));
    QCOMPARE(file->animations().size(), 3);
    // Two pictures of Wave, one of WaveReturn, one of Speak and its mouth.
    QCOMPARE(file->imageCount(), 5);
    QCOMPARE(file->soundCount(), 1);

    const acs::Animation *wave = file->animation(QStringLiteral("wave"));
    QVERIFY(wave);
    // Wave names a return animation, so its transition is ReturnAnimation, while WaveReturn has no
    // transition.
    QCOMPARE(wave->transition, acs::TransitionType::ReturnAnimation);
    QCOMPARE(wave->returnAnimation, QStringLiteral("WaveReturn"));
    QCOMPARE(wave->frames.size(), 4);
    QCOMPARE(wave->frames[1].duration, 20);
    // Sound index 0 is the single sound of the file, which builtCharacterSounds reads back.
    QCOMPARE(wave->frames[1].soundIndex, 0);
    QVERIFY(!wave->frames[0].hasSound());
    // The frame image is compared as a whole brace-initialised value with all three fields zero.
    QCOMPARE(wave->frames[2].images, (QList<acs::FrameImage>{{0, 0, 0}}));
    // The last frame has no picture and branches back, 30 % to the first
    // frame and 50 % to the third.
    QVERIFY(wave->frames[3].images.isEmpty());
    QCOMPARE(wave->frames[3].duration, 0);
    // Each Branch is {frameIndex, probability}, and these two sum to 80, within the 100 that
    // sharedFiles allows for any frame.
    QCOMPARE(wave->frames[3].branches, (QList<acs::Branch>{{0, 30}, {2, 50}}));
    QCOMPARE(file->animation(QStringLiteral("WaveReturn"))->transition, acs::TransitionType::None);

    // Frame 1 shows the second picture: colour 2 (green) at 20..29, 5..14.
    const auto second = file->renderFrame(*wave, 1);
    QVERIFY2(second.hasValue(), qPrintable(second.errorMessage()));
    QCOMPARE(second->size(), QSize(acs15test::Width, acs15test::Height));
    QCOMPARE(second->pixel(20, 5), qRgb(0, 255, 0));
    QCOMPARE(second->pixel(29, 14), qRgb(0, 255, 0));
    QCOMPARE(qAlpha(second->pixel(0, 0)), 0);
    // The 10 by 10 square at 20..29, 5..14 gives exactly 100 drawn pixels, so nothing else in the
    // frame may be drawn.
    QCOMPARE(drawnPixels(*second), 100);
}

// Each animation stream starts with its own sounds, complete RIFF WAVE files.
void TestAcs15File::builtCharacterSounds()
{
    const auto file = acs::CharacterFile::fromData(acs15test::makeCharacter().file());
    QVERIFY2(file.hasValue(), qPrintable(file.errorMessage()));
    // sound(0) hands out the stored RIFF WAVE bytes, which must equal what acs15test::wave(300)
    // built, byte for byte.
    const auto sound = file->sound(0);
    QVERIFY2(sound.hasValue(), qPrintable(sound.errorMessage()));
    QCOMPARE(*sound, acs15test::wave(300));
    const auto decoded = acs::decodeWave(*sound);
    QVERIFY2(decoded.hasValue(), qPrintable(decoded.errorMessage()));
    // The decoder must find 300 sample frames of mono audio at 11,025 Hz in those bytes.
    QCOMPARE(decoded->sampleRate, 11025);
    QCOMPARE(decoded->channels, 1);
    QCOMPARE(decoded->frameCount(), 300);
    // Index 1 is past the only sound, so it gives an error rather than empty data.
    QVERIFY(file->sound(1).isError());

    // The same character written as an Agent 2.0 file keeps its sound.
    const auto data = file->toData();
    QVERIFY2(data.hasValue(), qPrintable(data.errorMessage()));
    QCOMPARE(data->sounds.size(), 1);
    QCOMPARE(data->sounds[0].wave, acs15test::wave(300));
}

void TestAcs15File::mouthPictures_data()
{
    // The shape travels as an int and is turned back with acs::MouthShape(shape) when the row
    // runs.
    QTest::addColumn<int>("shape");
    QTest::addColumn<QRgb>("mouthColour"); // at 30, 20
    // Shape 0 has no picture of its own: the frame shows as it is (colour 1).
    QTest::newRow("closed: no picture") << int(acs::MouthShape::Closed) << qRgb(255, 0, 0);
    // Wide3 has a stored picture in colour 2 (green) that covers both checked points.
    QTest::newRow("wide 3: its picture") << int(acs::MouthShape::Wide3) << qRgb(0, 255, 0);
    // The built Speak frame stores no picture for Narrow, so, as with Closed, the frame keeps its
    // own red.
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
    // The Speak frame carries one overlay entry, and which picture draws depends on the shape
    // passed to renderFrame.
    QCOMPARE(speak->frames[0].overlays.size(), 1);
    const auto frame = file->renderFrame(*speak, 0, acs::MouthShape(shape));
    QVERIFY2(frame.hasValue(), qPrintable(frame.errorMessage()));
    QCOMPARE(frame->pixel(30, 20), mouthColour);
    QCOMPARE(frame->pixel(35, 21), mouthColour);
    // (20, 10) lies outside every mouth picture, so it stays red whatever the shape.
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
    QTest::addColumn<int>("sounds");
    QTest::addColumn<int>("framesWithoutPicture");
    QTest::addColumn<int>("framesThatBranch");
    QTest::addColumn<QString>("animation");
    QTest::addColumn<QString>("returnAnimation");
    // Each sample path is passed through ACSTEST_REQUIRE_SAMPLE before any row is added.
    const QDir folder(acstest::sharedFolder(QStringLiteral("agent-characters")));
    const QDir samples(acstest::sharedFolder(QStringLiteral("agent-1.5-samples")));
    const QString miku = folder.filePath(QStringLiteral("Miku.acs"));
    const QString check = folder.filePath(QStringLiteral("Check.acs"));
    const QString alien = samples.filePath(QStringLiteral("ALIEN.ACS"));
    ACSTEST_REQUIRE_SAMPLE(miku);
    ACSTEST_REQUIRE_SAMPLE(check);
    ACSTEST_REQUIRE_SAMPLE(alien);
    // The values follow the columns in order: path, name, size, transparent index, animations,
    // frames, overlays, states, sounds, frames without a picture, frames that branch, one
    // animation and its expected return animation. Miku's Greet is expected to have none.
    QTest::newRow("Miku") << miku << "Miku" << QSize(128, 256) << 47 << 4 << 4 << 7 << 3 << 0 << 0 << 0 << "Greet"
                          << "";
    // Check has no overlays and no sounds but 12 states, and its Surprised animation returns
    // through SurprisedReturn.
    QTest::newRow("Check") << check << "Checkmate" << QSize(128, 128) << 252 << 20 << 56 << 0 << 12 << 0 << 0 << 0
                           << "Surprised" << "SurprisedReturn";
    // Sounds (8-bit at 11,025 and 22,050 Hz, 16-bit at 44,100 Hz), frames
    // without pictures that loop back with a branch of 100 %.
    QTest::newRow("ALIEN") << alien << "Alien" << QSize(128, 128) << 10 << 66 << 183 << 91 << 16 << 6 << 4 << 4
                           << "Suggest" << "SuggestReturn";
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
    QFETCH(int, sounds);
    QFETCH(int, framesWithoutPicture);
    QFETCH(int, framesThatBranch);
    QFETCH(QString, animation);
    QFETCH(QString, returnAnimation);

    // open reads from a path rather than from bytes, so the same checks also cover reading files
    // from disk.
    const auto file = acs::CharacterFile::open(path);
    QVERIFY2(file.hasValue(), qPrintable(file.errorMessage()));
    const acs::CharacterInfo &info = file->info();
    QCOMPARE(info.name(), name);
    QCOMPARE(QSize(info.width, info.height), size);
    QCOMPARE(int(info.transparentIndex), transparentIndex);
    // Every sample holds a full 256-colour palette, unlike the four colours of the built
    // character.
    QCOMPARE(info.palette.size(), 256);
    QCOMPARE(info.states.size(), states);
    QVERIFY(info.voice.has_value());
    QVERIFY(info.balloon.has_value());
    QCOMPARE(file->animations().size(), animations);
    // The totals are summed over every frame of every animation and compared with the row's
    // columns after the loop.
    int frameCount = 0, overlayCount = 0, withoutPicture = 0, branching = 0, withSound = 0;
    for (const acs::Animation &each : file->animations()) {
        frameCount += int(each.frames.size());
        for (const acs::Frame &frame : each.frames) {
            overlayCount += int(frame.overlays.size());
            withoutPicture += frame.images.isEmpty();
            branching += !frame.branches.isEmpty();
            withSound += frame.hasSound();
            // The branch probabilities of one frame are summed, and more than 100 per cent fails
            // the frame.
            int percent = 0;
            for (const acs::Branch &branch : frame.branches)
                percent += branch.probability;
            QVERIFY(percent <= 100);
        }
        // Every animation's first frame draws something.
        const auto first = file->renderFrame(each, 0);
        QVERIFY2(first.hasValue(), qPrintable(first.errorMessage()));
        QVERIFY2(drawnPixels(*first) > 0, qPrintable(each.name));
    }
    QCOMPARE(frameCount, frames);
    QCOMPARE(overlayCount, overlays);
    QCOMPARE(withoutPicture, framesWithoutPicture);
    QCOMPARE(branching, framesThatBranch);
    QCOMPARE(file->soundCount(), sounds);
    // withSound counts frames, not sounds, so this equality holds only when no two frames share a
    // sound and no sound goes unused.
    QCOMPARE(withSound, sounds); // each sound is played by one frame
    // Every sound must decode as WAVE and hold at least one sample frame.
    for (int i = 0; i < sounds; ++i) {
        const auto sound = file->sound(i);
        QVERIFY2(sound.hasValue(), qPrintable(sound.errorMessage()));
        const auto decoded = acs::decodeWave(*sound);
        QVERIFY2(decoded.hasValue(), qPrintable(decoded.errorMessage()));
        QVERIFY(decoded->frameCount() > 0);
    }
    // The animation is looked up by name, and its return animation must match the row exactly.
    const acs::Animation *listed = file->animation(animation);
    QVERIFY(listed);
    QCOMPARE(listed->returnAnimation, returnAnimation);
}

void TestAcs15File::damaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mentions");

    // Every row starts from a fresh copy of one good character, so each row carries a single
    // fault.
    const acs15test::Character good = acs15test::makeCharacter();
    // row damages the Character's fields and rebuilds the whole file with file(), so the fault
    // lies in the content the parser reads.
    auto row = [&](const char *name, const QString &mentions, const std::function<void(acs15test::Character &)> &damage) {
        acs15test::Character c = good;
        damage(c);
        QTest::newRow(name) << c.file() << mentions;
    };
    // stored damages the streams as they are stored, their names and raw bytes, before
    // compoundtest::document wraps them, which reaches the container, header and decompression
    // checks.
    auto stored = [&](const char *name, const QString &mentions,
                      const std::function<void(QList<std::pair<QString, QByteArray>> &)> &damage) {
        auto streams = good.streams();
        damage(streams);
        QTest::newRow(name) << compoundtest::document(streams) << mentions;
    };
    // Both helpers return references, so put16, put32, chop and indexing change the copy in place.
    const auto character = [](acs15test::Character &c) -> QByteArray & { return c.character; };
    auto anim = [](acs15test::Character &c, int i) -> QByteArray & { return c.animations[i].second; };

    // The whole file is cut, not one stream, so the damage sits in the compound document itself.
    QTest::newRow("compound document cut short") << good.file().left(700) << "is not in the file";
    // Stream 0 is char.acf, and renaming it leaves no character stream.
    stored("no char.acf", "no \"char.acf\" stream", [](auto &s) { s[0].first = QStringLiteral("other.acf"); });
    // Removing one animation stream leaves char.acf naming a stream that the file does not hold.
    stored("an animation stream missing", "\"anim2.aaf\", which the file does not hold", [](auto &s) { s.removeAt(2); });
    // Offset 0 of char.acf holds its signature, and the message quotes the wrong one it finds.
    stored("char.acf of another kind", "signature ABCDABC4", [](auto &s) { put32(s[0].second, 0, 0xABCDABC4); });
    stored("char.acf shorter than its header", "shorter than its header", [](auto &s) { s[0].second.truncate(10); });
    // Offset 8 gets a size far beyond what the stream holds, so the data ends before the header
    // says it should.
    stored("char.acf promises more than it holds", "where its header promises",
           [](auto &s) { put32(s[0].second, 8, 0x7FFFFFFF); });
    // Offset 4 gets a decoded size that no stream of this size could produce.
    stored("char.acf decodes to a huge size", "cannot come from", [](auto &s) { put32(s[0].second, 4, 0xFFFFFFF0); });
    // Setting byte 12 to 1 makes the stored data refuse to decompress.
    stored("char.acf does not decompress", "cannot be decompressed", [](auto &s) { s[0].second[12] = 1; });
    // In an animation stream the size sits one byte later, at offset 9.
    stored("animation decodes to a huge size", "cannot come from", [](auto &s) { put32(s[1].second, 9, 0x7FFFFFFF); });
    // Byte 8 is set to 0, which the row's name calls uncompressed, and the size at 9 becomes 5,
    // which the data does not match.
    stored("uncompressed animation of the wrong size", "claims",
           [](auto &s) { s[3].second[8] = 0; put32(s[3].second, 9, 5); });
    // From here on, the named offsets such as versionAt come from the Character, which holds where
    // each field lies in its decoded streams.
    row("char.acf cut short", "runs past the end", [&](auto &c) { character(c).chop(10); });
    // Two bytes past versionAt is set to 2, and the message must read 2.31, pairing that 2 with
    // the minor version 31.
    row("character version 2", "version 2.31 is not 1.x", [&](auto &c) { put16(character(c), c.versionAt + 2, 2); });
    row("huge animation count", "more than the block can hold",
        [&](auto &c) { put16(character(c), c.animationCountAt, 0xFFFF); });
    // 257 is one more than the 256 colours that the shared samples hold.
    row("palette of 257 colours", "more than 256", [&](auto &c) { put32(character(c), c.paletteCountAt, 257); });
    row("huge picture count", "more than the block can hold",
        [&](auto &c) { put16(anim(c, 2), c.pictureCountAt, 0xFFFF); });
    // 64 x 40 is 2560 bytes, the built character's size, so a picture claiming 2000 bytes is
    // refused.
    row("picture not the character's size", "where 64 x 40 pixels take 2560",
        [&](auto &c) { put32(anim(c, 2), c.pictureSizeAt, 2000); });
    row("picture region damaged", "region header", [&](auto &c) { put32(anim(c, 0), c.regionAt, 99); });
    // Animation 0 is Wave, and its first frame now shows picture 7 of the 2 its stream holds.
    row("frame shows a missing picture", "frame 0 shows picture 7 of 2",
        [&](auto &c) { put16(anim(c, 0), c.firstFrameAt, 7); });
    // The branch in the last frame of the four-frame Wave now targets frame 9.
    row("branch to a missing frame", "frame 3 branches to frame 9 of 4", [&](auto &c) { put16(anim(c, 0), c.branchAt, 9); });
    // The byte just before branchAt is set to 200, and the message says the count does not fit in
    // the block.
    row("huge branch count", "more than the block can hold", [&](auto &c) { anim(c, 0)[c.branchAt - 1] = char(200); });
    // Two bytes past firstFrameAt is frame 0's sound index, and 4 is beyond the one sound.
    row("frame plays a missing sound", "frame 0 plays sound 4 of 1", [&](auto &c) { put16(anim(c, 0), c.firstFrameAt + 2, 4); });
    row("sound in a stream without sounds", "frame 0 plays sound 0 of 0",
        [&](auto &c) { put16(anim(c, 1), anim(c, 1).size() - 12 + 2, 0); }); // its one frame ends the stream
    // Offset 0 of Wave's stream is its sound count, since the stream starts with its sounds.
    row("huge sound count", "sound count 65535 is more than the block can hold",
        [&](auto &c) { put16(anim(c, 0), 0, 0xFFFF); });
    // Offset 2 is overwritten with a length far beyond the stream, so the first sound runs past
    // its end.
    row("sound longer than its stream", "sound runs past the end", [&](auto &c) { put32(anim(c, 0), 2, 0x7FFFFFF0); });
    // Animation 2 is Speak, and shape 9 is out of the range of mouth shapes.
    row("mouth shape 9", "mouth shape 9", [&](auto &c) { anim(c, 2)[c.mouthShapeAt] = 9; });
    // The mouth picture's stored byte count is set to 17, and the message must quote 17.
    row("mouth picture of the wrong size", "mouth picture holds 17 bytes",
        [&](auto &c) { put32(anim(c, 2), c.mouthSizeAt, 17); });
    // Chopping 3 bytes from Speak's stream leaves its last field incomplete.
    row("animation cut short", "runs past the end", [&](auto &c) { anim(c, 2).chop(3); });
}

void TestAcs15File::damaged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mentions);
    // Every row must fail with the fixed Agent 1.5 prefix and contain the row's phrase, and the
    // full message is printed when either check fails.
    const auto file = acs::CharacterFile::fromData(bytes);
    QVERIFY(file.isError());
    const QString message = file.errorMessage();
    QVERIFY2(message.startsWith(QLatin1String("ACS: this Agent 1.5 character file cannot be read: ")), qPrintable(message));
    QVERIFY2(message.contains(mentions), qPrintable(message));
}

QTEST_MAIN(TestAcs15File)
#include "tst_acs15file.moc"
