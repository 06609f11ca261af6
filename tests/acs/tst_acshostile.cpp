/*
 * Feeds damaged copies of a freshly written test character to the ACS reader and checks that each
 * one fails with a message starting "ACS: ". The character is written once and cached, layoutOf
 * reads the offsets of its parts from the header and list tables, and layoutIsAsAssumed checks
 * those offsets before any row patches bytes at them. Each table row names a Stage: Open rows must
 * already fail in fromData, while Image, Region and Sound rows must open and fail only when that
 * first image, region or sound is decoded. Truncated files and seeded random byte damage check
 * that opening and rendering report errors rather than crash.
 */
#include "acstestcharacter.h"

#include "acs/acsfile.h"
#include "acs/acssound.h"
#include "acs/acswriter.h"
#include "binary/writer.h"

#include <QRandomGenerator>
#include <QTest>

// Broken and hostile character files: each must give a clear error at the
// right moment, never a crash, a hang or a huge allocation.

namespace {

uint32_t u32At(const QByteArray &b, qsizetype at)
{
    return binary::get32(b, at);
}

// Byte counterpart of put16 and put32, writing in place; at must already lie inside the array.
void put8(QByteArray &b, qsizetype at, uint8_t v)
{
    b[at] = char(v);
}

using binary::put16;
using binary::put32;

QByteArray writtenCharacter()
{
    // Static, so the character is written on the first call only and later calls return copies;
    // the dereference relies on writeCharacter succeeding for the test character.
    static const QByteArray bytes = *acs::writeCharacter(acstest::makeCharacter());
    return bytes;
}

// Where the parts of the written test character lie.
struct Layout
{
    // Byte offsets into the written file, all read by layoutOf.
    qsizetype characterInfo, animationList, imageList, soundList, localized;
    qsizetype palette;      // palette count, after the voice (85 bytes) and balloon (40 bytes) blocks
    qsizetype show;         // first animation: "SHOW", return "RESTPOSE", two frames
    qsizetype restPose;     // second animation: one frame with seven overlays
    qsizetype firstImage;   // image 0
    qsizetype firstSound;
};

// The header holds 8-byte locators at 4, 12, 20 and 28, each an offset followed by a size. Each
// animation entry is its name (a 4-byte length plus UTF-16 text and terminator) and then a
// locator. "SHOW" takes 4 + 5 * 2 = 14 bytes, so the first locator sits at list + 4 + 14.
// "RESTPOSE" takes 4 + 9 * 2 = 22 bytes, so the second sits at list + 4 + 14 + 8 + 22.
Layout layoutOf(const QByteArray &b)
{
    Layout l;
    l.characterInfo = u32At(b, 4);
    l.animationList = u32At(b, 12);
    l.imageList = u32At(b, 20);
    l.soundList = u32At(b, 28);
    l.localized = u32At(b, l.characterInfo + 4);
    // 41 bytes of fixed character info come before the voice and balloon blocks.
    l.palette = l.characterInfo + 41 + 85 + 40;
    l.show = u32At(b, l.animationList + 4 + 14);
    l.restPose = u32At(b, l.animationList + 4 + 14 + 8 + 22);
    l.firstImage = u32At(b, l.imageList + 4);
    l.firstSound = u32At(b, l.soundList + 4);
    return l;
}

// The step at which a row's damage has to be reported.
enum Stage { Open, Image, Region, Sound };

} // namespace

// Lets QTest::addColumn<Stage> and QFETCH carry the enum.
Q_DECLARE_METATYPE(Stage)

class TestAcsHostile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutIsAsAssumed();
    void failsCleanly_data();
    void failsCleanly();
    void everyTruncationFails();
    void randomDamageNeverCrashes();
};

// Guards the offsets every damage row relies on, so a change in the writer's output fails here
// rather than making the rows patch the wrong bytes.
void TestAcsHostile::layoutIsAsAssumed()
{
    const QByteArray b = writtenCharacter();
    const Layout l = layoutOf(b);
    QCOMPARE(u32At(b, 0), 0xABCDABC3u);
    QCOMPARE(u32At(b, l.palette), 256u);
    // A 4-byte signature plus four 8-byte locators make 36, so the first animation follows the
    // header at once.
    QCOMPARE(l.show, 36);
    QCOMPARE(uint8_t(b[l.show + 14]), 0);       // transition: return animation
    // In "SHOW", 14 name bytes, 1 transition byte and 22 bytes of "RESTPOSE" bring the frame count
    // to 37 and the frames to 39; each frame opens with a 2-byte image count before its first
    // image index.
    QCOMPARE(u32At(b, l.show + 39 + 2), 0u);    // frame 0 image index
    QCOMPARE(uint8_t(b[l.show + 81]), 2);       // frame 1 branch count
    QCOMPARE(uint8_t(b[l.restPose + 47]), 0);   // first overlay: mouth shape closed
    QCOMPARE(uint8_t(b[l.restPose + 46]), 7);   // seven overlays
    QCOMPARE(uint8_t(b[l.firstImage]), 1);
    QCOMPARE(b.mid(l.firstSound, 4), QByteArray("RIFF"));
    QCOMPARE(u32At(b, l.localized + 4), 5u);    // "Testy"
}

void TestAcsHostile::failsCleanly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Stage>("stage");
    QTest::addColumn<QString>("mentions");

    const QByteArray good = writtenCharacter();
    const Layout l = layoutOf(good);
    // Each row copies the good bytes and applies one damage. An empty mentions value means only
    // the "ACS: " prefix is checked.
    auto row = [&](const char *name, Stage stage, const std::function<void(QByteArray &)> &damage,
                   const QString &mentions = QString()) {
        QByteArray bytes = good;
        damage(bytes);
        QTest::newRow(name) << bytes << stage << mentions;
    };

    row("empty file", Open, [](QByteArray &b) { b.clear(); });
    row("shorter than the header", Open, [](QByteArray &b) { b.truncate(20); });
    row("unknown signature", Open, [](QByteArray &b) { put32(b, 0, 0x12345678); }, "signature");
    row("Agent 1.5 compound document", Open,
        [](QByteArray &b) { b.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1")); }, "Agent 1.5");
    row("web character file", Open, [](QByteArray &b) { put32(b, 0, 0xABCDABC4); }, ".acf");
    row("web animation file", Open, [](QByteArray &b) { put32(b, 0, 0x00020001); }, ".aca");
    row("character info past the end", Open, [](QByteArray &b) { put32(b, 4, uint32_t(b.size())); });
    // Offset plus 0xFFFFFFFF overflows 32 bits, so an end check done in 32-bit arithmetic would
    // wrap to a small value.
    row("locator size wraps around", Open, [](QByteArray &b) { put32(b, 8, 0xFFFFFFFF); });
    row("image list past the end", Open, [](QByteArray &b) { put32(b, 20, 0xFFFFFFF0); });
    row("character version 3", Open, [&](QByteArray &b) { put16(b, l.characterInfo + 2, 3); });
    // Counts far beyond what the list bytes could hold: the reader has to refuse them before
    // sizing anything by them.
    row("huge animation count", Open, [&](QByteArray &b) { put32(b, l.animationList, 0x10000000); });
    row("huge image count", Open, [&](QByteArray &b) { put32(b, l.imageList, 0xFFFFFFFF); });
    row("huge sound count", Open, [&](QByteArray &b) { put32(b, l.soundList, 0x7FFFFFFF); });
    row("palette of 257 colours", Open, [&](QByteArray &b) { put32(b, l.palette, 257); });
    row("huge palette", Open, [&](QByteArray &b) { put32(b, l.palette, 0x40000000); });
    row("localized info outside the file", Open,
        [&](QByteArray &b) { put32(b, l.characterInfo + 4, uint32_t(b.size()) + 1); });
    row("huge localized count", Open, [&](QByteArray &b) { put16(b, l.localized, 0xFFFF); });
    // The name "Testy" is stored with a count of 5; a count of 6 takes in the terminator as a
    // character, so no terminator follows.
    row("text without terminator", Open, [&](QByteArray &b) { put32(b, l.localized + 4, 6); });
    row("text longer than its block", Open, [&](QByteArray &b) { put32(b, l.localized + 4, 0x7FFFFFFF); });
    row("transition type 3", Open, [&](QByteArray &b) { put8(b, l.show + 14, 3); });
    row("frame count past the block", Open, [&](QByteArray &b) { put16(b, l.show + 37, 0xFFFF); });
    row("image index out of range", Open, [&](QByteArray &b) { put32(b, l.show + 41, 1000); });
    // Byte 82 is the first branch's target, just after the branch count at 81; frame 9 is past the
    // two frames.
    row("branch past the last frame", Open, [&](QByteArray &b) { put16(b, l.show + 82, 9); });
    row("exit past the last frame", Open, [&](QByteArray &b) { put16(b, l.show + 39 + 14, 7); });
    row("sound index out of range", Open, [&](QByteArray &b) { put16(b, l.show + 39 + 10, 5); });
    // The seven shapes run from 0 to 6, so 7 is one past the last.
    row("mouth shape 7", Open, [&](QByteArray &b) { put8(b, l.restPose + 47, 7); });
    row("overlay image out of range", Open, [&](QByteArray &b) { put16(b, l.restPose + 49, 600); });
    row("huge overlay count", Open, [&](QByteArray &b) { put8(b, l.restPose + 46, 255); });

    row("image present flag 2", Image, [&](QByteArray &b) { put8(b, l.firstImage, 2); });
    // The image header is the present flag, width at +1, height at +3, the compression flag at +5
    // and the data size at +6, with the data from +10.
    row("image of 65535 x 65535", Image, [&](QByteArray &b) {
        put16(b, l.firstImage + 1, 0xFFFF);
        put16(b, l.firstImage + 3, 0xFFFF);
    });
    // Within the size limit, but more than the stored bytes could ever expand to.
    row("image of 4000 x 4000 from a few bytes", Image, [&](QByteArray &b) {
        put16(b, l.firstImage + 1, 4000);
        put16(b, l.firstImage + 3, 4000);
    });
    row("image wider than its data", Image, [&](QByteArray &b) { put16(b, l.firstImage + 1, 70); });
    row("image narrower than its data", Image, [&](QByteArray &b) { put16(b, l.firstImage + 1, 50); });
    row("image data past its block", Image, [&](QByteArray &b) { put32(b, l.firstImage + 6, 0x7FFFFFFF); });
    row("compressed data without leading zero", Image, [&](QByteArray &b) { put8(b, l.firstImage + 10, 1); });
    row("compressed data cut short", Image, [&](QByteArray &b) {
        const qsizetype data = l.firstImage + 10;
        const uint32_t size = u32At(b, l.firstImage + 6);
        // Zeroes the second half of the compressed data and keeps its size; with a size of 100,
        // bytes 50 to 99 become zero.
        b.replace(data + size / 2, size - size / 2, QByteArray(size - size / 2, '\0'));
    });
    // Clearing the compression flag makes the compressed bytes count as raw pixels, which are too
    // few for the image.
    row("raw image of the wrong size", Image, [&](QByteArray &b) { put8(b, l.firstImage + 5, 0); });

    row("region shorter than its header", Region, [&](QByteArray &b) {
        // The region's block follows the image data. The value 4 bytes into it is its size, set
        // here to 16.
        put32(b, l.firstImage + 10 + u32At(b, l.firstImage + 6) + 4, 16);
    });
    row("region of 2 GiB", Region, [&](QByteArray &b) {
        put32(b, l.firstImage + 10 + u32At(b, l.firstImage + 6) + 4, 0x7FFFFFFF);
    });
    row("region of the wrong size", Region, [&](QByteArray &b) {
        put32(b, l.firstImage + 10 + u32At(b, l.firstImage + 6) + 4, 48 + 16 * 3);
    });

    row("sound not a RIFF file", Sound, [&](QByteArray &b) { put8(b, l.firstSound, 'X'); });
    row("sound longer than its block", Sound, [&](QByteArray &b) { put32(b, l.firstSound + 4, 0x10000); });
    // In a plain PCM wave the "data" chunk id sits at 36, after the 12-byte RIFF header and the
    // 24-byte fmt chunk.
    row("sound without data chunk", Sound, [&](QByteArray &b) { b.replace(l.firstSound + 36, 4, "junk"); });
}

void TestAcsHostile::failsCleanly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Stage, stage);
    QFETCH(QString, mentions);

    // Open rows must fail here. All other rows must open, so that their damage is reported only
    // when the part is decoded.
    const auto file = acs::CharacterFile::fromData(bytes);
    QString message;
    if (stage == Open) {
        QVERIFY(file.isError());
        message = file.errorMessage();
    } else {
        QVERIFY2(file.hasValue(), qPrintable(file.errorMessage()));
        if (stage == Image) {
            // Frame 0 of the first animation uses image 0, so rendering it meets the same damage.
            const auto image = file->image(0);
            QVERIFY(image.isError());
            message = image.errorMessage();
            // Rendering a frame that uses the image reports the same failure.
            QVERIFY(file->renderFrame(0, 0).isError());
        } else if (stage == Region) {
            // The image itself has to decode, so the failure comes from the region alone.
            QVERIFY(file->image(0).hasValue());
            const auto region = file->region(0);
            QVERIFY(region.isError());
            message = region.errorMessage();
        } else {
            auto sound = file->sound(0);
            // Sound damage may be caught when the sound is taken out or only when it is decoded as
            // a wave; either counts.
            if (sound.hasValue()) {
                const auto wave = acs::decodeWave(*sound);
                QVERIFY(wave.isError());
                message = wave.errorMessage();
            } else {
                message = sound.errorMessage();
            }
        }
    }
    QVERIFY2(message.startsWith(QLatin1String("ACS: ")), qPrintable(message));
    if (!mentions.isEmpty())
        QVERIFY2(message.contains(mentions), qPrintable(message));
}

void TestAcsHostile::everyTruncationFails()
{
    // The character info reaches the end of the file, so no shorter file is whole.
    const QByteArray good = writtenCharacter();
    // A step of 13 tries lengths 0, 13, 26 and so on, keeping the loop short while still cutting
    // into every part.
    for (qsizetype length = 0; length < good.size(); length += 13) {
        const auto file = acs::CharacterFile::fromData(good.left(length));
        QVERIFY2(file.isError(), qPrintable(QString::number(length)));
    }
}

void TestAcsHostile::randomDamageNeverCrashes()
{
    const QByteArray good = writtenCharacter();
    // A fixed seed gives the same damage on every run, so a failure can be repeated.
    QRandomGenerator random(99);
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = good;
        const int changes = 1 + random.bounded(8);
        for (int i = 0; i < changes; ++i)
            bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
        const auto file = acs::CharacterFile::fromData(bytes);
        // A refused file passes as long as its message carries the prefix.
        if (!file) {
            QVERIFY(file.errorMessage().startsWith(QLatin1String("ACS: ")));
            continue;
        }
        for (const acs::Animation &animation : file->animations())
            for (int f = 0; f < animation.frames.size(); ++f)
                for (int shape = -1; shape < acs::MouthShapeCount; ++shape) {
                    // A shape of -1 stands for no mouth (nullopt); 0 onwards selects each mouth
                    // shape in turn.
                    const auto mouth = shape < 0 ? std::nullopt : std::optional(acs::MouthShape(shape));
                    const auto frame = file->renderFrame(animation, f, mouth);
                    QVERIFY(frame.hasValue() || frame.errorMessage().startsWith(QLatin1String("ACS: ")));
                }
        // The results are discarded: these calls only have to return without crashing.
        for (int i = 0; i < file->imageCount(); ++i)
            (void)file->region(i);
        (void)file->trayIcon();
    }
}

QTEST_MAIN(TestAcsHostile)
#include "tst_acshostile.moc"
