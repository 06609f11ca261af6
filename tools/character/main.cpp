// parlenta-character [--sheet PICTURE.png] OUT.acs
//
// Draws Orla, the program's own character, pose by pose, reduces the pictures
// to one shared palette and writes them as a character file. --sheet also
// saves every animation read back from the written file, a row each, to look at.

#include "owlpainter.h"

#include "acs/acsfile.h"
#include "acs/acsrender.h"
#include "acs/acswriter.h"
#include "binary/writer.h"

#include "toolcommandline.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QTextStream>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

// Palette index 255 is the one transparent colour. It is also the number of real colours, which
// take indices 0 to 254.
constexpr uint8_t Transparent = 255;
// Samples per second of the chirps, written into their WAVE headers.
constexpr int SoundRate = 22050;

// Pictures in drawing order; each becomes an entry of the image list.
class Pictures
{
public:
    // Identical pictures share one entry. The key is the ARGB bytes with the width appended, so
    // pictures with equal bytes but different shapes, such as 2×4 and 4×2, stay apart. The
    // returned index is the picture's place in all(), which frames and overlays use as their image
    // number.
    int add(const QImage &picture)
    {
        // Converted first so that equal pictures drawn in other formats give the same bytes, and
        // so that makePalette and toIndexed can read each pixel as a QRgb.
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        const QByteArray key(reinterpret_cast<const char *>(argb.constBits()), argb.sizeInBytes());
        const auto found = m_index.constFind(key + QByteArray::number(argb.width()));
        if (found != m_index.constEnd())
            return found.value();
        m_pictures.append(argb);
        m_index.insert(key + QByteArray::number(argb.width()), int(m_pictures.size() - 1));
        return int(m_pictures.size() - 1);
    }
    const QList<QImage> &all() const { return m_pictures; }

private:
    QList<QImage> m_pictures;
    QHash<QByteArray, int> m_index;
};

// Keeps the top 5 bits of each channel, giving a 15-bit bin from 0 to 32767. qRgb(255, 128, 0)
// falls in 31<<10 | 16<<5 | 0 = 32256.
int binOf(QRgb c)
{
    return (qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | (qBlue(c) >> 3);
}

// Edges against the background become either fully drawn or fully clear:
// the format knows only one transparent index.
bool opaque(QRgb c)
{
    // Alpha 128 to 255 counts as drawn, and 0 to 127 as transparent.
    return qAlpha(c) >= 128;
}

// Up to 255 colours: the most used 15-bit colour bins, each its average.
// The character has a few flat colours and their blended edges, which fit.
QList<QRgb> makePalette(const QList<QImage> &pictures)
{
    // Sums of each channel and the pixel count per bin, so that each kept bin can become its mean
    // colour.
    struct Bin { qint64 r = 0, g = 0, b = 0, n = 0; };
    QList<Bin> bins(1 << 15);
    for (const QImage &picture : pictures) {
        for (int y = 0; y < picture.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                // Transparent pixels take no part in the palette; toIndexed gives them the
                // transparent index.
                if (!opaque(line[x]))
                    continue;
                Bin &bin = bins[binOf(line[x])];
                bin.r += qRed(line[x]);
                bin.g += qGreen(line[x]);
                bin.b += qBlue(line[x]);
                ++bin.n;
            }
        }
    }
    QList<int> used;
    for (int i = 0; i < bins.size(); ++i)
        if (bins[i].n)
            used.append(i);
    // Most used bins come first, so when more than 255 bins are used the rarest are left out, and
    // their pixels map to the nearest kept colour.
    std::sort(used.begin(), used.end(), [&](int a, int b) { return bins[a].n > bins[b].n; });
    QList<QRgb> palette;
    for (int i = 0; i < used.size() && palette.size() < Transparent; ++i) {
        const Bin &bin = bins[used[i]];
        // Each entry is the mean of the pixels in its bin, not the bin's corner colour.
        palette.append(qRgb(int(bin.r / bin.n), int(bin.g / bin.n), int(bin.b / bin.n)));
    }
    // Padding to 255 entries puts the transparent entry at index 255 however few colours were
    // used.
    while (palette.size() < Transparent)
        palette.append(qRgb(0, 0, 0));
    palette.append(qRgb(255, 0, 255)); // the transparent index
    return palette;
}

// Every pixel starts at the transparent index, and only opaque pixels are filled. nearest caches,
// per 15-bit bin, the entry chosen for the first pixel seen in that bin, and later pixels in the
// bin reuse it. finish passes one cache for all pictures, so the search runs once per bin.
acs::Image toIndexed(const QImage &picture, const QList<QRgb> &palette, QHash<int, uint8_t> &nearest)
{
    QByteArray indices(qsizetype(picture.width()) * picture.height(), char(Transparent));
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (!opaque(line[x]))
                continue;
            const int bin = binOf(line[x]);
            auto found = nearest.constFind(bin);
            if (found == nearest.constEnd()) {
                int best = 0;
                qint64 bestDistance = std::numeric_limits<qint64>::max();
                const QRgb c = line[x];
                // Only indices 0 to 254 are searched, so an opaque pixel never becomes
                // transparent.
                for (int i = 0; i < Transparent; ++i) {
                    const qint64 dr = qRed(palette[i]) - qRed(c), dg = qGreen(palette[i]) - qGreen(c),
                                 db = qBlue(palette[i]) - qBlue(c);
                    // Squared distance with green weighted most and blue least: a pixel 10 off in
                    // red alone scores 300, and one 10 off in green alone scores 400.
                    const qint64 distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        best = i;
                    }
                }
                found = nearest.insert(bin, uint8_t(best));
            }
            indices[qsizetype(y) * picture.width() + x] = char(found.value());
        }
    }
    // indices holds the rows from the top down, with row y starting at y × width.
    return acs::Image::fromTopDown(picture.width(), picture.height(), indices);
}

// A short chirp for appearing and leaving: a sine sweep with a soft envelope.
QByteArray chirp(double fromHz, double toHz, double seconds)
{
    // At 22050 samples a second, 0.16 s is 3528 samples of 16 bits each, which is 7056 bytes.
    const int count = int(SoundRate * seconds);
    QByteArray samples(count * 2, 0);
    double phase = 0;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / count;
        const double hz = fromHz + (toHz - fromHz) * t;
        // Phase is accumulated step by step rather than computed from hz × time, so the sweep
        // changes pitch without jumps in the waveform.
        phase += 2 * M_PI * hz / SoundRate;
        // The envelope rises linearly over the first 5% (t × 20 reaches 1 at t = 0.05), then falls
        // as (1 − t)² to silence at the end.
        const double envelope = std::min(1.0, t * 20) * std::pow(1 - t, 2);
        // The peak of 9000 stays well inside the qint16 range.
        const qint16 value = qint16(9000 * envelope * std::sin(phase));
        qToLittleEndian<qint16>(value, samples.data() + 2 * i);
    }
    // A 44-byte RIFF/WAVE header. The RIFF size counts the 36 header bytes after it plus the data.
    // A 16-byte fmt chunk follows: PCM (1), one channel, the rate, bytes per second (rate × 2),
    // 2-byte blocks and 16 bits a sample.
    QByteArray wave("RIFF");
    const auto put32 = [&wave](quint32 v) { binary::append32(wave, v); };
    const auto put16 = [&wave](quint16 v) { binary::append16(wave, v); };
    put32(quint32(36 + samples.size()));
    wave.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(SoundRate);
    put32(SoundRate * 2);
    put16(2);
    put16(16);
    wave.append("data");
    put32(quint32(samples.size()));
    return wave + samples;
}

class OwlBuilder
{
public:
    // The duration is in centiseconds as passed. A pose scaled to 0.02 or less gets no image,
    // which gives an empty frame.
    acs::Frame frame(const OwlPose &pose, int centiseconds)
    {
        acs::Frame f;
        f.duration = uint16_t(centiseconds);
        if (pose.scale > 0.02)
            f.images.append({uint32_t(m_pictures.add(paintOwl(pose))), 0, 0});
        return f;
    }

    // A frame that carries a mouth overlay for each of the seven shapes.
    acs::Frame talkingFrame(OwlPose pose, int centiseconds)
    {
        acs::Frame f = frame(pose, centiseconds);
        const QRect box = beakBox();
        const Beak beaks[] = {Beak::Closed, Beak::Wide1, Beak::Wide2, Beak::Wide3,
                              Beak::Wide4, Beak::Medium, Beak::Narrow};
        // beaks[shape] is the beak painted for mouth shape number shape. Each overlay is that part
        // of the owl cropped to the beak box, placed at the box's position, with its point at the
        // box's centre. Crops that come out identical share one picture through Pictures::add.
        for (int shape = 0; shape < acs::MouthShapeCount; ++shape) {
            pose.beak = beaks[shape];
            acs::MouthOverlay overlay;
            overlay.shape = acs::MouthShape(shape);
            overlay.imageIndex = uint16_t(m_pictures.add(paintOwl(pose).copy(box)));
            overlay.x = int16_t(box.x());
            overlay.y = int16_t(box.y());
            overlay.pointX = uint16_t(box.width() / 2);
            overlay.pointY = uint16_t(box.height() / 2);
            f.overlays.append(overlay);
        }
        return f;
    }

    void add(const QString &name, QList<acs::Frame> frames,
             acs::TransitionType transition = acs::TransitionType::None)
    {
        acs::Animation animation;
        animation.name = name;
        // storedName is the upper-case form, which is how characterInfo's states name the
        // animations (SHOW, HIDE and so on).
        animation.storedName = name.toUpper();
        animation.transition = transition;
        animation.frames = std::move(frames);
        m_animations.append(animation);
    }

    // Returns the sound's index, which a frame's soundIndex refers to.
    int addSound(const QByteArray &wave)
    {
        m_sounds.append({wave, 0});
        return int(m_sounds.size() - 1);
    }

    // Must run after every frame has been added. The palette is built from all pictures at once,
    // and the images are converted in the order Pictures numbered them, so the image numbers in
    // frames and overlays point at the right entries.
    acs::CharacterData finish(acs::CharacterInfo info)
    {
        acs::CharacterData data;
        info.palette = makePalette(m_pictures.all());
        data.info = std::move(info);
        QHash<int, uint8_t> nearest;
        for (const QImage &picture : m_pictures.all()) {
            acs::ImageEntry entry;
            entry.image = toIndexed(picture, data.info.palette, nearest);
            data.images.append(entry);
        }
        data.animations = m_animations;
        data.sounds = m_sounds;
        return data;
    }

private:
    Pictures m_pictures;
    QList<acs::Animation> m_animations;
    QList<acs::SoundEntry> m_sounds;
};

void buildAnimations(OwlBuilder &owl)
{
    const OwlPose rest;
    // Copies the resting pose and applies one change to the copy, so each frame states only how it
    // differs from rest.
    auto pose = [&](auto change) { OwlPose p = rest; change(p); return p; };

    // Appearing: she pops up from the ground with a bounce and a sparkle.
    {
        QList<acs::Frame> frames;
        // Show grows through these scales at 5 cs each, overshooting 1 before settling.
        const double scales[] = {0.15, 0.4, 0.7, 0.95, 1.06};
        for (double s : scales)
            frames.append(owl.frame(pose([&](OwlPose &p) { p.scale = s; p.squash = -0.06; p.lid = 0.4; }), 5));
        // The chirp plays with the first frame.
        frames[0].soundIndex = uint16_t(owl.addSound(chirp(520, 1150, 0.16)));
        frames.append(owl.frame(pose([](OwlPose &p) { p.squash = 0.1; p.sparkle = true; p.beak = Beak::Smile; }), 7));
        frames.append(owl.frame(pose([](OwlPose &p) { p.squash = -0.04; p.lift = 2; p.sparkle = true; p.beak = Beak::Smile; }), 7));
        frames.append(owl.frame(pose([](OwlPose &p) { p.happyEyes = true; p.beak = Beak::Smile; }), 30));
        frames.append(owl.frame(rest, 10));
        owl.add(QStringLiteral("Show"), frames);
    }
    // Leaving: she crouches, springs and shrinks away.
    {
        QList<acs::Frame> frames;
        frames.append(owl.frame(pose([](OwlPose &p) { p.squash = 0.12; p.lid = 0.3; }), 8));
        frames[0].soundIndex = uint16_t(owl.addSound(chirp(1100, 480, 0.18)));
        frames.append(owl.frame(pose([](OwlPose &p) { p.squash = -0.08; p.lift = 4; p.leftWing = 40; p.rightWing = 40; }), 5));
        for (double s : {0.8, 0.55, 0.3, 0.1})
            frames.append(owl.frame(pose([&](OwlPose &p) { p.scale = s; p.leftWing = 40; p.rightWing = 40; }), 4));
        // Scale 0 is below the 0.02 cut in frame, so Hide ends on an empty frame.
        frames.append(owl.frame(pose([](OwlPose &p) { p.scale = 0; }), 5));
        owl.add(QStringLiteral("Hide"), frames);
    }
    owl.add(QStringLiteral("RestPose"), {owl.frame(rest, 10)});

    // Speaking: a lively stance with the mouth shapes on top.
    {
        const OwlPose talk = pose([](OwlPose &p) { p.leftWing = 12; p.rightWing = 12; });
        owl.add(QStringLiteral("Speak"), {owl.frame(pose([](OwlPose &p) { p.leftWing = 6; p.rightWing = 6; }), 6),
                                         owl.talkingFrame(talk, 10)});
    }

    // Blink, sometimes twice.
    {
        QList<acs::Frame> frames = {
            owl.frame(pose([](OwlPose &p) { p.lid = 0.5; }), 3),
            owl.frame(pose([](OwlPose &p) { p.lid = 1; }), 5),
            owl.frame(pose([](OwlPose &p) { p.lid = 0.5; }), 3),
            owl.frame(rest, 12),
        };
        // The last frame branches back to frame 0 with 25 as the branch's second value, which lets
        // the blink repeat.
        frames[3].branches = {{0, 25}};
        owl.add(QStringLiteral("Blink"), frames);
    }

    // Looking around; asked to stop, she looks straight ahead again.
    {
        auto look = [&](double x, double y, int cs) {
            return owl.frame(pose([&](OwlPose &p) { p.lookX = x; p.lookY = y; p.tilt = -x * 3; }), cs);
        };
        QList<acs::Frame> frames = {look(-0.5, 0, 4), look(-1, 0.1, 70), look(-0.3, 0, 4),
                                    look(0.4, -0.2, 4), look(1, -0.3, 70), look(0.5, -0.8, 6),
                                    look(0, -1, 50), look(0, -0.4, 5), owl.frame(rest, 10)};
        // With nine frames, last is 8. Each earlier frame names it as its exit frame, so
        // ExitBranches can leave the animation from any point through the rest pose.
        const int16_t last = int16_t(frames.size() - 1);
        for (int i = 0; i < last; ++i)
            frames[i].exitFrame = last;
        owl.add(QStringLiteral("LookAround"), frames, acs::TransitionType::ExitBranches);
    }

    // Stretching the wings, eyes half shut with pleasure.
    {
        QList<acs::Frame> frames;
        for (double w : {30.0, 70.0, 110.0})
            frames.append(owl.frame(pose([&](OwlPose &p) { p.leftWing = w; p.rightWing = w; p.lid = w / 220; p.squash = -w / 2000; }), 6));
        frames.append(owl.frame(pose([](OwlPose &p) { p.leftWing = 125; p.rightWing = 125; p.happyEyes = true; p.lift = 3; p.squash = -0.07; }), 60));
        for (double w : {80.0, 35.0})
            frames.append(owl.frame(pose([&](OwlPose &p) { p.leftWing = w; p.rightWing = w; p.lid = 0.3; }), 6));
        frames.append(owl.frame(rest, 10));
        owl.add(QStringLiteral("Stretch"), frames);
    }

    // Dozing off with a few floating z's; woken, she opens her eyes at once.
    {
        auto sleepy = [&](double lid, int z, int cs) {
            return owl.frame(pose([&](OwlPose &p) { p.lid = lid; p.tilt = 5 * lid; p.squash = 0.03 * lid; p.sleepZ = z; }), cs);
        };
        QList<acs::Frame> frames = {sleepy(0.3, 0, 30), sleepy(0.6, 0, 40), sleepy(0.85, 0, 50),
                                    sleepy(1, 1, 60), sleepy(1, 2, 60), sleepy(1, 3, 60)};
        // Frame 5 branches back to frame 3, the first frame with a z, so the dozing can continue.
        frames[5].branches = {{3, 60}};
        frames.append(owl.frame(pose([](OwlPose &p) { p.lid = 0.2; p.squash = -0.06; p.lift = 3; }), 8));
        frames.append(owl.frame(pose([](OwlPose &p) { p.lookX = -0.6; }), 25));
        frames.append(owl.frame(rest, 10));
        // Frames 0 to 5, the dozing ones, exit to frame 6, the waking frame appended above.
        for (int i = 0; i < 6; ++i)
            frames[i].exitFrame = 6;
        owl.add(QStringLiteral("Doze"), frames, acs::TransitionType::ExitBranches);
    }

    // A cheerful wave with the right wing.
    {
        auto wave = [&](double w, int cs) {
            return owl.frame(pose([&](OwlPose &p) { p.rightWing = w; p.leftWing = 8; p.happyEyes = true; p.beak = Beak::Smile; p.tilt = -4; }), cs);
        };
        QList<acs::Frame> frames = {wave(50, 5), wave(105, 5), wave(140, 9), wave(110, 9),
                                    wave(140, 9), wave(110, 9), wave(140, 14)};
        frames.append(owl.frame(pose([](OwlPose &p) { p.rightWing = 60; }), 6));
        frames.append(owl.frame(rest, 10));
        owl.add(QStringLiteral("Greet"), frames);
    }
}

acs::CharacterInfo characterInfo()
{
    acs::CharacterInfo info;
    // A fixed value, so every run writes the same identifier.
    info.guid = QUuid(0x6f726c61, 0x7061, 0x726c, 0x65, 0x6e, 0x74, 0x61, 0x00, 0x00, 0x00, 0x01);
    info.width = OwlWidth;
    info.height = OwlHeight;
    // Index 255, the magenta entry that makePalette puts last.
    info.transparentIndex = Transparent;
    info.flags = acs::Flag::BalloonSizeToText | acs::Flag::StandardAnimationSet;

    acs::VoiceInfo voice;
    voice.speed = 165;
    voice.pitch = 150; // a little higher than the engine's default voice
    voice.languageId = 0x0409;
    voice.gender = acs::VoiceInfo::Female;
    info.voice = voice;

    acs::BalloonInfo balloon;
    balloon.lines = 2;
    balloon.charactersPerLine = 32;
    balloon.textColor = QColor(0x1b, 0x2a, 0x33);
    balloon.backgroundColor = QColor(0xff, 0xfb, 0xec);
    balloon.borderColor = QColor(0x1d, 0x3f, 0x57);
    balloon.fontName = QStringLiteral("Sans Serif");
    balloon.fontHeight = -14;
    balloon.fontWeight = 400;
    info.balloon = balloon;

    // Animations are named in upper case here, as OwlBuilder::add stores them.
    info.states = {
        {QStringLiteral("SHOWING"), {QStringLiteral("SHOW")}},
        {QStringLiteral("HIDING"), {QStringLiteral("HIDE")}},
        {QStringLiteral("RESTPOSE"), {QStringLiteral("RESTPOSE")}},
        {QStringLiteral("SPEAKING"), {QStringLiteral("SPEAK")}},
        {QStringLiteral("IDLINGLEVEL1"), {QStringLiteral("BLINK"), QStringLiteral("BLINK"), QStringLiteral("LOOKAROUND")}},
        {QStringLiteral("IDLINGLEVEL2"), {QStringLiteral("LOOKAROUND"), QStringLiteral("BLINK"), QStringLiteral("STRETCH")}},
        {QStringLiteral("IDLINGLEVEL3"), {QStringLiteral("DOZE")}},
        {QStringLiteral("GREETING"), {QStringLiteral("GREET")}},
    };
    info.localized = {
        {0x0009, QStringLiteral("Orla"), QStringLiteral("A friendly little owl who reads the quiz aloud."), QString()},
        {0x0007, QStringLiteral("Orla"), QStringLiteral("Eine freundliche kleine Eule, die das Quiz vorliest."), QString()},
    };
    return info;
}

// Reads back the character file just written, so the sheet shows what a reader of the file gets
// rather than the pictures in memory. Each cell is the character's size plus 4 pixels of gap. The
// grid has a column per frame of the longest animation, at least one per mouth shape, and a row
// per animation plus a last row for the mouth shapes.
bool writeSheet(const QString &characterPath, const QString &sheetPath, QTextStream &err)
{
    acs::ErrorOr<acs::CharacterFile> file = acs::CharacterFile::open(characterPath);
    if (file.isError()) {
        err << file.errorMessage() << Qt::endl;
        return false;
    }
    const int w = file->info().width, h = file->info().height;
    int columns = acs::MouthShapeCount;
    for (const acs::Animation &a : file->animations())
        columns = std::max(columns, int(a.frames.size()));
    const int rows = int(file->animations().size()) + 1;
    QImage sheet(columns * (w + 4), rows * (h + 4), QImage::Format_ARGB32);
    sheet.fill(QColor(0xdd, 0xe3, 0xea));
    QPainter painter(&sheet);
    for (int row = 0; row < file->animations().size(); ++row) {
        const acs::Animation &animation = file->animations()[row];
        for (int f = 0; f < animation.frames.size(); ++f)
            painter.drawImage(f * (w + 4), row * (h + 4), file->renderFrame(animation, f).value());
    }
    // The extra row draws Speak's last frame, the talking frame, once with each mouth shape; the
    // row stays blank if no Speak animation is found.
    const acs::Animation *speak = file->animation(QStringLiteral("Speak"));
    for (int shape = 0; speak && shape < acs::MouthShapeCount; ++shape)
        painter.drawImage(shape * (w + 4), (rows - 1) * (h + 4),
                          file->renderFrame(*speak, int(speak->frames.size()) - 1, acs::MouthShape(shape)).value());
    painter.end();
    if (!sheet.save(sheetPath)) {
        err << "Cannot write " << sheetPath << Qt::endl;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const QString tool = QStringLiteral("parlenta-character");

    QCommandLineParser parser;
    toolcli::prepare(parser, QStringLiteral("Draws Orla, Parlenta's own character, and writes her character file."));
    parser.addPositionalArgument(QStringLiteral("OUT.acs"), QStringLiteral("The character file to write."));
    const QCommandLineOption sheetOption(QStringLiteral("sheet"),
                                         QStringLiteral("Also save every animation, a row each, to this picture."),
                                         QStringLiteral("PICTURE.png"));
    parser.addOption(sheetOption);
    // The arguments are checked before the window system starts, which may
    // have something to say on standard error of its own.
    if (const std::optional<int> done = toolcli::parse(parser, tool, toolcli::arguments(argc, argv)))
        return *done;
    const QStringList args = parser.positionalArguments();
    if (args.size() != 1)
        return toolcli::usageError(parser, tool, QStringLiteral("give one output file OUT.acs"));
    const QString &characterPath = args.first();
    const QString sheetPath = parser.value(sheetOption);
    QStringList outputs = {characterPath};
    if (parser.isSet(sheetOption))
        outputs << sheetPath;
    // Both outputs are checked before anything is drawn, so a bad sheet name fails before the
    // character file is written.
    for (const QString &output : outputs) {
        if (const binary::ErrorOr<void> name = toolcli::checkOutputName(output); !name)
            return toolcli::usageError(parser, tool, name.errorMessage());
    }

    // With no platform set in the environment, the offscreen one is used, so no display is needed;
    // a platform chosen in the environment is kept. It has to be set before QGuiApplication is
    // made.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    OwlBuilder owl;
    buildAnimations(owl);
    const acs::CharacterData data = owl.finish(characterInfo());
    const acs::ErrorOr<void> saved = acs::saveCharacter(data, characterPath);
    if (saved.isError()) {
        err << "Cannot write " << characterPath << ": " << saved.errorMessage() << Qt::endl;
        return toolcli::ExitFailed;
    }
    // The sheet is written only after the character file is saved, since writeSheet reads that
    // file.
    if (parser.isSet(sheetOption) && !writeSheet(characterPath, sheetPath, err))
        return toolcli::ExitFailed;
    return toolcli::ExitOk;
}
