/*
 * Tests Agent 2.0 character files end to end: acs::writeCharacter turns a CharacterData into
 * bytes, CharacterFile::fromData or open reads them back, and the result must equal
 * asWritten(original), which applies the changes the writer makes itself. Further slots compare
 * rendered layers and mouth overlays with acs::renderFrame on the in-memory character, and cover
 * localized text fallback, lookups, sounds, the tray icon, the image cache limit, refusals by the
 * writer, and the checks open makes on a path. openWritten stops the whole run with qFatal on any
 * failure, so it is only used where writing and reading must succeed.
 */
#include "acs15testcharacter.h"
#include "acstestcharacter.h"

#include "acs/acsfile.h"
#include "acs/acsrender.h"
#include "acs/acssound.h"
#include "acs/acswriter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using acs::CharacterData;
using acs::CharacterFile;
using acs::MouthShape;

// Registering the optional mouth shape lets a data column carry it through QFETCH.
Q_DECLARE_METATYPE(std::optional<acs::MouthShape>)

namespace {

CharacterFile openWritten(const CharacterData &character)
{
    const auto bytes = acs::writeCharacter(character);
    if (!bytes)
        qFatal("%s", qPrintable(bytes.errorMessage()));
    auto file = CharacterFile::fromData(*bytes);
    if (!file)
        qFatal("%s", qPrintable(file.errorMessage()));
    return *file;
}

// What the writer makes of a character: the flag bits of the blocks it stores,
// names with the frames in upper case, computed regions.
CharacterData asWritten(CharacterData character)
{
    // Bits 0x330 are cleared, then 0x20 is set when there is a voice and 0x10 when there is none,
    // and 0x200 or 0x100 likewise for the balloon. For example, flags 0x1 with both present become
    // 0x221.
    character.info.flags = (character.info.flags & ~0x330u) | (character.info.voice ? 0x20 : 0x10)
                           | (character.info.balloon ? 0x200 : 0x100);
    for (acs::Animation &animation : character.animations)
        if (animation.storedName.isEmpty())
            animation.storedName = animation.name.toUpper();
    for (acs::ImageEntry &entry : character.images)
        if (entry.image && !entry.region)
            entry.region = entry.image->opaqueRegion(character.info.transparentIndex);
    return character;
}

// The test character with other texts, pictures and sounds.
CharacterData otherCharacter()
{
    CharacterData other = acstest::makeCharacter();
    other.info.localized[0].name = QStringLiteral("Other");
    for (acs::ImageEntry &entry : other.images)
        if (entry.image) {
            // Every pixel becomes palette index 1, and the old region is dropped, since it no
            // longer fits the pixels.
            entry.image->pixels.fill(char(1));
            entry.region.reset();
        }
    for (acs::SoundEntry &sound : other.sounds)
        sound.wave.replace(44, sound.wave.size() - 44, QByteArray(sound.wave.size() - 44, char(7)));
    return other;
}

QRgb paletteColor(const CharacterData &c, int index)
{
    // Setting the alpha byte to 0xFF gives the opaque colour that a rendered pixel of that index
    // is compared with.
    return c.info.palette[index] | 0xFF000000u;
}

} // namespace

class TestAcsFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTripKeepsEverything();
    void roundTripThroughFile();
    void fileChangedAfterOpeningChangesNothing_data();
    void fileChangedAfterOpeningChangesNothing();
    void rendersLayersInOrder_data();
    void rendersLayersInOrder();
    void picksLocalizedTexts_data();
    void picksLocalizedTexts();
    void findsAnimationsAndStates();
    void handsOutSounds();
    void rendersTrayIcon();
    void boundsItsImageCache();
    void writerRefusesInconsistentCharacters_data();
    void writerRefusesInconsistentCharacters();
    void refusesWhatIsNotACharacterFile_data();
    void refusesWhatIsNotACharacterFile();
};

void TestAcsFile::roundTripKeepsEverything()
{
    const CharacterData original = acstest::makeCharacter();
    const CharacterFile file = openWritten(original);

    const CharacterData expected = asWritten(original);
    QCOMPARE(file.info(), expected.info);
    QCOMPARE(file.animations(), expected.animations);
    QCOMPARE(file.imageCount(), int(expected.images.size()));
    // Slot 4 holds no image: imageCount still counts it, and its image and region are compared
    // with a default Image and Region.
    QVERIFY(!file.hasImage(4));
    for (int i = 0; i < file.imageCount(); ++i) {
        const auto image = file.image(i);
        QVERIFY2(image.hasValue(), qPrintable(image.errorMessage()));
        QCOMPARE(**image, expected.images[i].image.value_or(acs::Image()));
        const auto region = file.region(i);
        QVERIFY2(region.hasValue(), qPrintable(region.errorMessage()));
        QCOMPARE(*region, expected.images[i].region.value_or(acs::Region()));
        // New images get the CRC-32 of their pixels as checksum.
        QCOMPARE(file.imageChecksum(i), acs::crc32(expected.images[i].image ? expected.images[i].image->pixels : QByteArray()));
    }

    // Written again from what was read, the file comes out byte for byte the same.
    const auto data = file.toData();
    QVERIFY2(data.hasValue(), qPrintable(data.errorMessage()));
    const auto first = acs::writeCharacter(expected);
    const auto second = acs::writeCharacter(*data);
    QVERIFY(first.hasValue() && second.hasValue());
    // The two writes are compared with each other, not with the original, so whatever the writer
    // adds is the same on both sides; they must match byte for byte.
    QCOMPARE(*second, *first);
}

void TestAcsFile::roundTripThroughFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The space in the name checks that saveCharacter and open take the path as it is.
    const QString path = dir.filePath(QStringLiteral("with space.acs"));
    const CharacterData original = acstest::makeCharacter();
    const auto saved = acs::saveCharacter(original, path);
    QVERIFY2(saved.hasValue(), qPrintable(saved.errorMessage()));
    const auto file = CharacterFile::open(path);
    QVERIFY2(file.hasValue(), qPrintable(file.errorMessage()));
    QCOMPARE(file->info().name(), QStringLiteral("Testy"));
    QCOMPARE(file->fileSize(), QFileInfo(path).size());
    // Images and sounds are read from the file as they are asked for.
    const CharacterData expected = asWritten(original);
    QVERIFY(!file->hasImage(4));
    for (int i = 0; i < file->imageCount(); ++i) {
        const auto image = file->image(i);
        QVERIFY2(image.hasValue(), qPrintable(image.errorMessage()));
        QCOMPARE(**image, expected.images[i].image.value_or(acs::Image()));
        const auto region = file->region(i);
        QVERIFY2(region.hasValue(), qPrintable(region.errorMessage()));
        QCOMPARE(*region, expected.images[i].region.value_or(acs::Region()));
    }
    const auto sound = file->sound(0);
    QVERIFY2(sound.hasValue(), qPrintable(sound.errorMessage()));
    QCOMPARE(*sound, original.sounds[0].wave);
    const auto data = file->toData();
    QVERIFY2(data.hasValue(), qPrintable(data.errorMessage()));
    QCOMPARE(*acs::writeCharacter(*data), *acs::writeCharacter(expected));

    // Opening a path where nothing exists fails, and the message names the file.
    const auto missing = CharacterFile::open(dir.filePath(QStringLiteral("missing.acs")));
    QVERIFY(missing.isError());
    QVERIFY(missing.errorMessage().contains(QLatin1String("missing.acs")));
}

// Another program may cut, overwrite, rewrite or delete the file while the
// character is in use. The character was read whole when it was opened, so
// everything it shows and plays stays what it was, for both kinds of file.
void TestAcsFile::fileChangedAfterOpeningChangesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("change");
    const QByteArray agent20 = *acs::writeCharacter(acstest::makeCharacter());
    const QByteArray agent15 = acs15test::makeCharacter().file();
    // The rows are both kinds of file times four changes, named for example "Agent 1.5, zeros".
    for (const auto &[kind, bytes] : {std::pair{"Agent 2.0", agent20}, std::pair{"Agent 1.5", agent15}}) {
        for (const char *change : {"cut to nothing", "zeros", "another character", "deleted"})
            QTest::addRow("%s, %s", kind, change) << bytes << QString::fromLatin1(change);
    }
}

void TestAcsFile::fileChangedAfterOpeningChangesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, change);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("changing.acs"));
    {
        QFile file(path);
        // The file is written and closed in its own block before open reads it.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    auto file = CharacterFile::open(path);
    QVERIFY2(file.hasValue(), qPrintable(file.errorMessage()));
    const auto before = file->toData();
    QVERIFY2(before.hasValue(), qPrintable(before.errorMessage()));
    // Every frame of every animation is rendered once before the change, in order, so each can be
    // compared afterwards.
    QList<QImage> frames;
    for (const acs::Animation &animation : file->animations())
        for (int f = 0; f < animation.frames.size(); ++f)
            frames.append(file->renderFrame(animation, f).value());

    QFile changing(path);
    if (change == QLatin1String("deleted")) {
        QVERIFY(changing.remove());
    } else {
        // Written in place, as an editor saving over the file would.
        QVERIFY(changing.open(QIODevice::ReadWrite));
        if (change == QLatin1String("cut to nothing"))
            QVERIFY(changing.resize(0));
        else if (change == QLatin1String("zeros"))
            QCOMPARE(changing.write(QByteArray(bytes.size(), '\0')), bytes.size());
        else
            QVERIFY(changing.write(*acs::writeCharacter(otherCharacter())) > 0);
        changing.close();
    }
    // Clearing the image cache makes the images be produced again after the change.
    file->clearImageCache();

    const auto after = file->toData();
    QVERIFY2(after.hasValue(), qPrintable(after.errorMessage()));
    QVERIFY(*after == *before);
    int index = 0;
    for (const acs::Animation &animation : file->animations())
        for (int f = 0; f < animation.frames.size(); ++f)
            QCOMPARE(file->renderFrame(animation, f).value(), frames[index++]);
}

void TestAcsFile::rendersLayersInOrder_data()
{
    QTest::addColumn<QString>("animation");
    QTest::addColumn<int>("frame");
    QTest::addColumn<std::optional<MouthShape>>("mouth");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("expectedIndex"); // -1: transparent

    const std::optional<MouthShape> none;
    // Body image 0 (61 x 45, fill 10..14, ring 3) at (2, 1).
    QTest::newRow("outside everything") << "Show" << 0 << none << QPoint(0, 0) << -1;
    QTest::newRow("body ring") << "Show" << 0 << none << QPoint(2 + 30, 1 + 0) << 3;
    // A body fill pixel at image point (x, y) has index 10 + (7x + 3y) % 5, so at (30, 22) it is
    // 10 + 276 % 5 = 11.
    QTest::newRow("body fill") << "Show" << 0 << none << QPoint(2 + 30, 1 + 22) << 10 + (30 * 7 + 22 * 3) % 5;
    // Image 1 (30 x 10, fill 40..44) is listed first, so it lies on top.
    QTest::newRow("top layer wins") << "Show" << 1 << none << QPoint(17 + 15, 8 + 5) << 40 + (15 * 7 + 5 * 3) % 5;
    // Image 5 (257 x 5 bars) at (-100, -2) is clipped: its row 4 is row 2 of the frame.
    QTest::newRow("negative offset") << "Blink" << 0 << none << QPoint(0, 2) << 150 + (100 + 4) % 5;
    QTest::newRow("frame without images") << "Blink" << 1 << none << QPoint(32, 24) << -1;
    // Mouth overlays at (25, 30): Wide1 is image 2 (13 x 7, fill 80..84) drawn on top.
    QTest::newRow("no mouth") << "RestPose" << 0 << none << QPoint(25 + 6, 30 + 3) << 10 + (29 * 7 + 32 * 3) % 5;
    QTest::newRow("mouth on top") << "RestPose" << 0 << std::optional(MouthShape::Wide1) << QPoint(25 + 6, 30 + 3)
                                  << 80 + (6 * 7 + 3 * 3) % 5;
    // Closed has no picture in this character, so the body shows just as it does without any
    // mouth.
    QTest::newRow("mouth of an empty slot") << "RestPose" << 0 << std::optional(MouthShape::Closed)
                                            << QPoint(25 + 6, 30 + 3) << 10 + (29 * 7 + 32 * 3) % 5;
    // Narrow replaces the top (only) image: the body is gone, the mouth stays.
    // Narrow is image 3 (17 x 9, fill 120..124).
    QTest::newRow("mouth replaces top") << "RestPose" << 0 << std::optional(MouthShape::Narrow)
                                        << QPoint(25 + 6, 30 + 3) << 120 + (6 * 7 + 3 * 3) % 5;
    // (32, 10) lies on the body alone, which Narrow replaced, so it is transparent.
    QTest::newRow("replaced body is gone") << "RestPose" << 0 << std::optional(MouthShape::Narrow) << QPoint(32, 10)
                                           << -1;
}

void TestAcsFile::rendersLayersInOrder()
{
    QFETCH(QString, animation);
    QFETCH(int, frame);
    QFETCH(std::optional<MouthShape>, mouth);
    QFETCH(QPoint, point);
    QFETCH(int, expectedIndex);

    const CharacterData character = acstest::makeCharacter();
    const CharacterFile file = openWritten(character);
    const auto image = file.renderFrame(*file.animation(animation), frame, mouth);
    QVERIFY2(image.hasValue(), qPrintable(image.errorMessage()));
    QCOMPARE(image->size(), QSize(64, 48));
    QCOMPARE(image->format(), QImage::Format_ARGB32);
    // A transparent pixel is expected to be 0 in every channel, alpha included.
    const QRgb expected = expectedIndex < 0 ? 0u : paletteColor(character, expectedIndex);
    QCOMPARE(image->pixel(point), expected);

    // The in-memory character renders the same picture.
    const auto fromMemory = acs::renderFrame(character, *file.animation(animation), frame, mouth);
    QVERIFY(fromMemory.hasValue());
    QCOMPARE(*fromMemory, *image);
}

void TestAcsFile::picksLocalizedTexts_data()
{
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    // A language ID keeps its primary language in the low 10 bits, so 0x0807 shares the primary
    // language of 0x0407 and gets the German entry.
    QTest::newRow("English by primary language") << 0x0409 << "Testy" << "A character made in code.";
    QTest::newRow("exact German") << 0x0407 << "Testi" << "Eine Figur aus Code.";
    QTest::newRow("Swiss German by primary language") << 0x0807 << "Testi" << "Eine Figur aus Code.";
    // 0x040C has no entry of its own or for its primary language, so the English entry is used.
    QTest::newRow("unknown falls back to English") << 0x040C << "Testy" << "A character made in code.";
    // The Japanese entry has a description but no name: each field on its own.
    QTest::newRow("empty field falls back") << 0x0411 << "Testy" << "\u30C6\u30B9\u30C8";
}

void TestAcsFile::picksLocalizedTexts()
{
    QFETCH(int, languageId);
    QFETCH(QString, name);
    QFETCH(QString, description);
    const acs::CharacterInfo info = acstest::makeCharacter().info;
    QCOMPARE(info.name(uint16_t(languageId)), name);
    QCOMPARE(info.description(uint16_t(languageId)), description);
    // localizedInfo returns an entry for every ID here, including the ones that fall back.
    QVERIFY(info.localizedInfo(uint16_t(languageId)) != nullptr);
}

void TestAcsFile::findsAnimationsAndStates()
{
    const CharacterFile file = openWritten(acstest::makeCharacter());
    // The lookup ignores case: RESTPOSE and restpose both find index 1.
    QCOMPARE(file.animationIndex(QStringLiteral("RESTPOSE")), 1);
    QCOMPARE(file.animationIndex(QStringLiteral("restpose")), 1);
    QVERIFY(file.animation(QStringLiteral("Nope")) == nullptr);
    // The return animation is compared as stored, in upper case.
    QCOMPARE(file.animation(QStringLiteral("show"))->returnAnimation, QStringLiteral("RESTPOSE"));
    QVERIFY(file.animation(QStringLiteral("Nothing"))->frames.isEmpty());
    // A state may list an animation that the character lacks (MISSING), and it is kept in the
    // list.
    QCOMPARE(file.info().stateAnimations(QStringLiteral("idlingLevel1")),
             QStringList({QStringLiteral("BLINK"), QStringLiteral("MISSING")}));
    const acs::Frame &frame = file.animation(QStringLiteral("Show"))->frames[1];
    QCOMPARE(frame.branches.size(), 2);
    QCOMPARE(frame.branches[1].probability, 50);
    QVERIFY(!frame.hasExitFrame());
    QVERIFY(file.info().voiceOutputEnabled());
    QVERIFY(file.info().balloonSizeToText());
    QVERIFY(file.info().supportsStandardAnimationSet());
}

void TestAcsFile::handsOutSounds()
{
    CharacterData character = acstest::makeCharacter();
    const QByteArray wave = character.sounds[0].wave;
    // Some files store a pad byte after the RIFF chunk; it is not part of the sound.
    character.sounds[0].wave += '\0';
    const CharacterFile file = openWritten(character);
    QCOMPARE(file.soundCount(), 1);
    const auto sound = file.sound(0);
    QVERIFY2(sound.hasValue(), qPrintable(sound.errorMessage()));
    // The sound comes back without the pad byte, equal to the wave before the byte was added.
    QCOMPARE(*sound, wave);
    const auto decoded = acs::decodeWave(*sound);
    QVERIFY2(decoded.hasValue(), qPrintable(decoded.errorMessage()));
    QCOMPARE(decoded->channels, 1);
    QCOMPARE(decoded->sampleRate, 11025);
    QCOMPARE(decoded->frameCount(), 300);
    QVERIFY(file.sound(1).isError());
    // A RIFF header whose form type is not WAVE is refused.
    QVERIFY(acs::decodeWave(QByteArray("RIFF\x04\0\0\0WAVX", 12)).isError());
}

void TestAcsFile::rendersTrayIcon()
{
    const CharacterFile file = openWritten(acstest::makeCharacter());
    const auto icon = file.trayIcon();
    QVERIFY2(icon.hasValue(), qPrintable(icon.errorMessage()));
    QCOMPARE(icon->size(), QSize(16, 16));
    // (0, 0) is fully transparent, (4, 4) opaque red and (7, 7) opaque blue.
    QCOMPARE(icon->pixel(0, 0), 0u);
    QCOMPARE(icon->pixel(4, 4), 0xFFFF0000u);
    QCOMPARE(icon->pixel(7, 7), 0xFF0000FFu);

    CharacterData without = acstest::makeCharacter();
    // Without a tray icon, trayIcon succeeds and gives a null image instead of an error.
    without.info.trayIcon.reset();
    const auto none = openWritten(without).trayIcon();
    QVERIFY(none.hasValue() && none->isNull());
}

void TestAcsFile::boundsItsImageCache()
{
    CharacterFile file = openWritten(acstest::makeCharacter());
    const auto body = file.image(0);
    QVERIFY(body.hasValue());
    const qsizetype bodyBytes = (*body)->pixels.size();
    // Only image 0 has been read, so the cache holds exactly its pixel bytes.
    QCOMPARE(file.imageCacheBytes(), bodyBytes);
    QCOMPARE(file.image(0)->get(), body->get()); // served from the cache

    // With the limit set to one body image, reading every image must still leave the cache at or
    // under that limit.
    file.setImageCacheLimit(bodyBytes);
    for (int i = 0; i < file.imageCount(); ++i)
        QVERIFY(file.image(i).hasValue());
    QVERIFY(file.imageCacheBytes() <= bodyBytes);
    file.clearImageCache();
    QCOMPARE(file.imageCacheBytes(), 0);
    // The image is shared: clearing the cache leaves the copy held by body alive, still 61 pixels
    // wide.
    QCOMPARE((*body)->width, 61); // still alive for its holder
}

void TestAcsFile::writerRefusesInconsistentCharacters_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("missing image") << 0;
    QTest::newRow("missing overlay image") << 1;
    QTest::newRow("missing sound") << 2;
    QTest::newRow("branch past the last frame") << 3;
    QTest::newRow("exit past the last frame") << 4;
    QTest::newRow("palette of 257 colours") << 5;
    QTest::newRow("pixels of the wrong size") << 6;
}

void TestAcsFile::writerRefusesInconsistentCharacters()
{
    QFETCH(int, fault);
    CharacterData c = acstest::makeCharacter();
    switch (fault) {
    // Each case points one reference past what exists or breaks a size, and only the "ACS: "
    // prefix of the error is checked.
    case 0: c.animations[0].frames[0].images[0].imageIndex = 6; break;
    case 1: c.animations[1].frames[0].overlays[0].imageIndex = 99; break;
    case 2: c.animations[0].frames[1].soundIndex = 1; break;
    case 3: c.animations[0].frames[1].branches[0].frameIndex = 2; break;
    case 4: c.animations[2].frames[0].exitFrame = 3; break;
    case 5: c.info.palette.append(0); break;
    // The pixels end up one byte short of width times height.
    case 6: c.images[0].image->pixels.chop(1); break;
    }
    const auto bytes = acs::writeCharacter(c);
    QVERIFY(bytes.isError());
    QVERIFY(bytes.errorMessage().startsWith(QLatin1String("ACS: ")));
}

// What a user can pick in place of a character file: each is refused at once,
// by name, before anything is read (a named pipe would block the opening for
// good, /dev/zero would be read until memory runs out).
void TestAcsFile::refusesWhatIsNotACharacterFile_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("why");
    QTest::newRow("named pipe") << "pipe" << "is a named pipe, not a file";
    QTest::newRow("/dev/zero") << "/dev/zero" << "is a device, not a file";
    QTest::newRow("link to /dev/zero named Evil.acs") << "Evil.acs" << "is a device, not a file";
    QTest::newRow("folder") << "folder.acs" << "is a folder, not a file";
    QTest::newRow("larger than any character") << "huge.acs" << "is 1 GiB, larger than a character file can be (64 MiB)";
}

void TestAcsFile::refusesWhatIsNotACharacterFile()
{
    QFETCH(QString, node);
    QFETCH(QString, why);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A node starting with "/" is used as it stands, and any other is made inside the temporary
    // folder; /dev/zero needs no setup.
    QString path = node.startsWith(u'/') ? node : dir.filePath(node);
    if (node == u"pipe")
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (node == u"Evil.acs")
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else if (node == u"folder.acs")
        QVERIFY(QDir().mkdir(path));
    else if (node == u"huge.acs") {
        QFile huge(path); // sparse: it takes no room on the disk
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(qint64(1) << 30));
    }
    const auto file = CharacterFile::open(path);
    QVERIFY(file.isError());
    // The whole message is compared: the path, a colon and a space, then the reason.
    QCOMPARE(file.errorMessage(), path + QStringLiteral(": ") + why);
}

QTEST_MAIN(TestAcsFile)
#include "tst_acsfile.moc"
