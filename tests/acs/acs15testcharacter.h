#pragma once

// A small Agent 1.5 character built in code: the decoded "char.acf" and
// "animN.aaf" streams, kept apart so that a test can damage one field before
// they are compressed and put into a compound document. Used by the tests and
// as a seed of the fuzzer.

#include "acs/acscompression.h"
#include "binary/writer.h"

#include "../compound/compoundtestdocument.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace acs15test {

constexpr int Width = 64;
constexpr int Height = 40; // one picture is 2,560 bytes
constexpr uint8_t Transparent = 0;

inline void appendText(QByteArray &b, const QString &text)
{
    binary::append32(b, uint32_t(text.size()));
    for (const QChar c : text)
        binary::append16(b, c.unicode());
}

inline void appendGuid(QByteArray &b, const QUuid &id)
{
    const QByteArray rfc = id.toRfc4122(); // big-endian fields
    binary::append32(b, uint32_t(uchar(rfc[0])) << 24 | uint32_t(uchar(rfc[1])) << 16 | uint32_t(uchar(rfc[2])) << 8
                            | uchar(rfc[3]));
    binary::append16(b, uint16_t(uchar(rfc[4]) << 8 | uchar(rfc[5])));
    binary::append16(b, uint16_t(uchar(rfc[6]) << 8 | uchar(rfc[7])));
    b.append(rfc.mid(8));
}

// Rows bottom-up, 'stride' bytes each: colour 'fill' inside the rectangle
// (x, y, w, h), given top-down; transparent elsewhere.
inline QByteArray picture(int width, int height, uint8_t fill, int x, int y, int w, int h)
{
    const int stride = (width + 3) & ~3;
    QByteArray pixels(qsizetype(stride) * height, char(Transparent));
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column)
            pixels[qsizetype(height - 1 - row) * stride + column] = char(fill);
    return pixels;
}

inline QByteArray wholeRegion(int width, int height)
{
    QByteArray b;
    for (uint32_t v : {32u, 1u, 1u, 16u})
        binary::append32(b, v);
    for (int round = 0; round < 2; ++round)
        for (int v : {0, 0, width, height})
            binary::append32(b, uint32_t(v));
    return b;
}

struct Character
{
    uint16_t minorVersion = 0x1F;                      // 1.31; 1.30 files have a shorter balloon
    QByteArray character;                              // char.acf, decoded
    QList<std::pair<QString, QByteArray>> animations; // stream name, decoded animation

    // Places of single fields, for damage.
    qsizetype versionAt = 0;         // in character
    qsizetype animationCountAt = 0;  // in character
    qsizetype paletteCountAt = 0;    // in character
    qsizetype soundCountAt = 0;      // in every animation (0)
    qsizetype soundAt = 0;           // in the first animation: its sound's RIFF file
    qsizetype pictureCountAt = 0;    // in the second and third animations, which have no sounds
    qsizetype pictureSizeAt = 0;     // in the third animation
    qsizetype regionAt = 0;          // in the first animation
    qsizetype firstFrameAt = 0;      // in the first animation: picture, sound, duration, 4 bytes, branches, overlays
    qsizetype branchAt = 0;          // in the first animation: the first branch of its fourth frame
    qsizetype mouthShapeAt = 0;      // in the third animation: its second overlay
    qsizetype mouthSizeAt = 0;       // in the third animation: its second overlay's byte count

    // The streams as stored: header and compressed body.
    static QByteArray storedCharacter(const QByteArray &decoded)
    {
        const QByteArray packed = acs::compressLiteralsOnly(decoded);
        QByteArray b;
        binary::append32(b, 0xABCDABC1);
        binary::append32(b, uint32_t(decoded.size()));
        binary::append32(b, uint32_t(packed.size()));
        return b + packed;
    }
    static QByteArray storedAnimation(const QByteArray &decoded, uint16_t minorVersion = 0x1F)
    {
        const QByteArray packed = acs::compressLiteralsOnly(decoded);
        QByteArray b;
        binary::append32(b, 0x00010000 | minorVersion);
        binary::append32(b, 0x12345678); // checksum, as listed in char.acf
        binary::append8(b, 1);
        binary::append32(b, uint32_t(decoded.size()));
        binary::append32(b, uint32_t(packed.size()));
        return b + packed;
    }

    QList<std::pair<QString, QByteArray>> streams() const
    {
        QList<std::pair<QString, QByteArray>> list{{QStringLiteral("char.acf"), storedCharacter(character)}};
        for (const auto &[name, decoded] : animations)
            list.append({name, storedAnimation(decoded, minorVersion)});
        return list;
    }
    QByteArray file() const { return compoundtest::document(streams()); }
};

// A RIFF WAVE file of 8-bit mono PCM at 11,025 samples a second.
inline QByteArray wave(int samples)
{
    QByteArray w("RIFF");
    binary::append32(w, uint32_t(36 + samples));
    w.append("WAVEfmt ");
    for (uint32_t v : {16u})
        binary::append32(w, v);
    binary::append16(w, 1); // PCM
    binary::append16(w, 1); // mono
    binary::append32(w, 11025);
    binary::append32(w, 11025);
    binary::append16(w, 1);
    binary::append16(w, 8);
    w.append("data");
    binary::append32(w, uint32_t(samples));
    for (int i = 0; i < samples; ++i)
        w.append(char(128 + ((i / 8) % 2 ? 40 : -40)));
    return w;
}

// Three animations: "Wave" (two pictures, four frames, a sound of its own on
// its second frame, a last frame without a picture that branches back to the
// first (30 %) or the third (50 %) or ends; its stream is long enough for
// regular sectors),
// its return animation "WaveReturn", and "Speak" with a mouth picture for
// shape 3 and none for 0. Version 1.31, or 1.30 with 'minorVersion' 0x1E.
inline Character makeCharacter(uint16_t minorVersion = 0x1F)
{
    Character c;
    c.minorVersion = minorVersion;
    QByteArray &b = c.character;
    c.versionAt = b.size();
    binary::append16(b, minorVersion);
    binary::append16(b, 1);
    c.animationCountAt = b.size();
    binary::append16(b, 3);
    const QStringList names{QStringLiteral("Wave"), QStringLiteral("WaveReturn"), QStringLiteral("Speak")};
    const QStringList returns{QStringLiteral("WaveReturn"), QString(), QString()};
    for (int i = 0; i < 3; ++i) {
        appendText(b, names[i]);
        appendText(b, QStringLiteral("anim%1.aaf").arg(i + 1));
        appendText(b, returns[i]);
        binary::append32(b, 0x12345678);
    }
    appendGuid(b, QUuid(QStringLiteral("{0E1D2C3B-4A59-6877-8695-A4B3C2D1E0F0}")));
    appendText(b, QStringLiteral("Tess"));
    appendText(b, QStringLiteral("A test character"));
    appendText(b, QString());
    binary::append16(b, Width);
    binary::append16(b, Height);
    binary::append8(b, Transparent);
    binary::append32(b, 0x00010220); // voice, balloon, balloon sized to its text
    appendGuid(b, QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555555}")));
    appendGuid(b, QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555556}")));
    binary::append32(b, 150); // words a minute
    binary::append16(b, 220); // pitch
    binary::append8(b, 3);    // lines
    binary::append8(b, 30);   // characters a line
    binary::append32(b, 0x00000000); // text: black
    binary::append32(b, 0x00E1FFFF); // background: red FF, green FF, blue E1
    binary::append32(b, 0x00FF0000); // border: blue
    appendText(b, QStringLiteral("Tahoma"));
    binary::append32(b, uint32_t(-11));
    binary::append32(b, 700);
    binary::append8(b, 1); // italic
    if (minorVersion >= 0x1F)
        binary::append8(b, 0); // not in 1.30 files
    c.paletteCountAt = b.size();
    binary::append32(b, 4);
    for (uint32_t colour : {0x00FF00FFu, 0x00FF0000u, 0x0000FF00u, 0x000000FFu}) // magenta, red, green, blue
        binary::append32(b, colour);
    binary::append16(b, 2);
    appendText(b, QStringLiteral("Showing"));
    binary::append16(b, 1);
    appendText(b, QStringLiteral("Wave"));
    appendText(b, QStringLiteral("Speaking"));
    binary::append16(b, 1);
    appendText(b, QStringLiteral("Speak"));

    auto animation = [&](const QList<QByteArray> &sounds, const QList<QByteArray> &pictures,
                         const QList<QByteArray> &frames) {
        QByteArray a;
        c.soundCountAt = a.size();
        binary::append16(a, uint16_t(sounds.size()));
        for (const QByteArray &sound : sounds) {
            binary::append32(a, uint32_t(sound.size()));
            if (c.soundAt == 0)
                c.soundAt = a.size();
            a.append(sound);
        }
        c.pictureCountAt = a.size();
        binary::append16(a, uint16_t(pictures.size()));
        for (const QByteArray &pixels : pictures) {
            c.pictureSizeAt = a.size();
            binary::append32(a, uint32_t(pixels.size()));
            binary::append8(a, 0);
            a.append(pixels);
            const QByteArray region = wholeRegion(Width, Height);
            binary::append32(a, uint32_t(region.size()));
            if (c.regionAt == 0)
                c.regionAt = a.size();
            a.append(region);
        }
        binary::append16(a, uint16_t(frames.size()));
        if (c.firstFrameAt == 0)
            c.firstFrameAt = a.size();
        for (const QByteArray &frame : frames)
            a.append(frame);
        return a;
    };
    // Branches are (target frame, percent).
    auto frame = [](uint16_t picture, uint16_t sound, uint16_t duration,
                    const QList<std::pair<uint16_t, uint16_t>> &branches = {}) {
        QByteArray f;
        binary::append16(f, picture);
        binary::append16(f, sound);
        binary::append16(f, duration);
        f.append(QByteArray(4, '\0'));
        binary::append8(f, uint8_t(branches.size()));
        for (const auto &[target, percent] : branches) {
            binary::append16(f, target);
            binary::append16(f, percent);
        }
        binary::append8(f, 0); // overlays
        return f;
    };
    const QList<QByteArray> waveFrames{frame(0, 0xFFFF, 10), frame(1, 0, 20), frame(0, 0xFFFF, 30),
                                       frame(0xFFFF, 0xFFFF, 0, {{0, 30}, {2, 50}})};
    c.animations.append({QStringLiteral("anim1.aaf"),
                         animation({wave(300)},
                                   {picture(Width, Height, 1, 0, 0, 10, 10), picture(Width, Height, 2, 20, 5, 10, 10)},
                                   waveFrames)});
    c.branchAt = c.animations[0].second.size() - waveFrames.last().size() + 11;
    c.animations.append({QStringLiteral("anim2.aaf"),
                         animation({}, {picture(Width, Height, 3, 0, 0, Width, Height)}, {frame(0, 0xFFFF, 10)})});
    QByteArray speak = frame(0, 0xFFFF, 10);
    speak.chop(1);
    binary::append8(speak, 2); // overlays
    binary::append8(speak, 0); // shape 0 without a picture of its own
    binary::append32(speak, 0);
    const qsizetype secondOverlay = speak.size();
    binary::append8(speak, 3);                 // shape 3: a 6 x 2 mouth at 30, 20
    binary::append32(speak, 8 * 2);
    binary::append8(speak, 0);
    binary::append16(speak, 30);
    binary::append16(speak, 20);
    binary::append16(speak, 6);
    binary::append16(speak, 2);
    speak.append(picture(6, 2, 2, 0, 0, 6, 2));
    QByteArray third = animation({}, {picture(Width, Height, 1, 20, 10, 20, 20)}, {speak});
    // The frame list is the end of the stream.
    const qsizetype speakAt = third.size() - speak.size();
    c.mouthShapeAt = speakAt + secondOverlay;
    c.mouthSizeAt = c.mouthShapeAt + 1;
    c.animations.append({QStringLiteral("anim3.aaf"), third});
    return c;
}

} // namespace acs15test
