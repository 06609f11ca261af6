/*
 * Builds an acs::CharacterData in memory for the round-trip tests and the fuzzer seeds. makeWave
 * makes the sound's bytes, and makeDisc and makeBars make palette-index pictures through
 * acs::Image::fromTopDown. makeCharacter combines these with the info blocks. Its frames and
 * overlays refer to images and the sound by their position in c.images and c.sounds, so reordering
 * or removing an entry changes what every later index points at.
 */
#pragma once

// A small character made in code, used by the round-trip tests and as the
// seeds of the fuzzer: every kind of block the format has (voice, balloon, tray
// icon, states, several languages, an empty image slot, branches, exits,
// mouth overlays of both kinds, a sound, negative offsets, odd widths).

#include "acs/acsrender.h"
#include "acs/acstypes.h"
#include "binary/writer.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace acstest {

// The RIFF size 36 + samples counts "WAVE", the 8 + 16 bytes of the fmt chunk and the 8-byte data
// header, so 300 samples give 336.
inline QByteArray makeWave(int samples)
{
    QByteArray data;
    const auto put32 = [&data](uint32_t v) { binary::append32(data, v); };
    const auto put16 = [&data](uint16_t v) { binary::append16(data, v); };
    data.append("RIFF");
    put32(uint32_t(36 + samples));
    data.append("WAVEfmt ");
    put32(16);
    put16(1);     // PCM
    put16(1);     // mono
    put32(11025); // samples a second
    put32(11025);
    put16(1);
    put16(8);
    data.append("data");
    put32(uint32_t(samples));
    // A square wave: 88 for eight samples, then 168 for eight, repeating every 16 samples.
    for (int i = 0; i < samples; ++i)
        data.append(char(128 + ((i / 8) % 2 ? 40 : -40)));
    return data;
}

// A picture of palette indices: a filled disc of colour 'fill' with a ring of
// 'ring', transparent ('transparent') around it.
inline acs::Image makeDisc(int width, int height, uint8_t fill, uint8_t ring, uint8_t transparent)
{
    QByteArray indices(qsizetype(width) * height, char(transparent));
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    // A 61 x 45 picture gives r 22.5, a ring from 20.5 to 22.5, and the centre (30, 22) filled
    // with fill + 276 % 5, which is fill + 1.
    const double r = std::min(width, height) / 2.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            if (d < r - 2)
                indices[y * width + x] = char(fill + (x * 7 + y * 3) % 5);
            else if (d < r)
                indices[y * width + x] = char(ring);
        }
    return acs::Image::fromTopDown(width, height, indices);
}

// Diagonal bars of five colours from 'base', no transparent pixel.
inline acs::Image makeBars(int width, int height, uint8_t base)
{
    QByteArray indices(qsizetype(width) * height, '\0');
    // Each pixel is base + (x + y) % 5, so base 150 uses only 150 to 154 and never index 200.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices[y * width + x] = char(base + (x + y) % 5);
    return acs::Image::fromTopDown(width, height, indices);
}

inline acs::CharacterData makeCharacter()
{
    // Index 200 is made magenta in the palette below, and it fills the corners around each disc.
    constexpr uint8_t Transparent = 200;
    acs::CharacterData c;
    acs::CharacterInfo &info = c.info;
    info.guid = QUuid(0x12345678, 0x9abc, 0xdef0, 1, 2, 3, 4, 5, 6, 7, 8);
    info.width = 64;
    info.height = 48;
    info.transparentIndex = Transparent;
    info.flags = acs::Flag::BalloonSizeToText | acs::Flag::StandardAnimationSet;
    // Index i gets (i, 255 - i, 37i mod 256), so 10 gives (10, 245, 114).
    for (int i = 0; i < 256; ++i)
        info.palette.append(qRgb(i, 255 - i, (i * 37) % 256));
    info.palette[Transparent] = qRgb(255, 0, 255);

    acs::VoiceInfo voice;
    voice.engineId = QUuid(0xCA141FD0, 0xAC7F, 0x11D1, 0x97, 0xA3, 0x00, 0x60, 0x08, 0x27, 0x30, 0xFF);
    voice.modeId = QUuid(0xCA141FD0, 0xAC7F, 0x11D1, 0x97, 0xA3, 0x00, 0x60, 0x08, 0x27, 0x30, 0x00);
    voice.speed = 150;
    voice.dialect = QStringLiteral("Standard");
    voice.gender = acs::VoiceInfo::Female;
    voice.style = QStringLiteral("Casual");
    info.voice = voice;

    acs::BalloonInfo balloon;
    balloon.lines = 3;
    balloon.charactersPerLine = 30;
    balloon.textColor = QColor(10, 20, 30);
    balloon.backgroundColor = QColor(255, 255, 225);
    balloon.borderColor = QColor(1, 2, 3);
    balloon.fontName = QStringLiteral("Arial");
    balloon.fontHeight = -15;
    balloon.fontWeight = 700;
    balloon.italic = true;
    info.balloon = balloon;

    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    {
        // The painter ends with this block, so the drawing is finished before makeTrayIcon reads
        // the image.
        QPainter painter(&icon);
        painter.fillRect(3, 3, 10, 10, Qt::red);
        painter.fillRect(6, 6, 4, 4, Qt::blue);
    }
    info.trayIcon = acs::makeTrayIcon(icon);

    // MISSING names none of the four animations built below, and these names are upper case while
    // the animations' names are mixed case.
    info.states = {
        {QStringLiteral("SHOWING"), {QStringLiteral("SHOW")}},
        {QStringLiteral("SPEAKING"), {QStringLiteral("RESTPOSE")}},
        {QStringLiteral("IDLINGLEVEL1"), {QStringLiteral("BLINK"), QStringLiteral("MISSING")}},
    };
    // The 0x0411 entry has an empty name and only a description.
    info.localized = {
        {0x0009, QStringLiteral("Testy"), QStringLiteral("A character made in code."), QString()},
        {0x0407, QStringLiteral("Testi"), QStringLiteral("Eine Figur aus Code."), QStringLiteral("Extra")},
        {0x0411, QString(), QStringLiteral("\u30C6\u30B9\u30C8"), QString()},
    };

    // Images: a body, a blink, two mouths, an empty slot, one wider than 253
    // pixels (the width at which an 8-bit stride mistake shows).
    auto image = [&](acs::Image picture) {
        acs::ImageEntry entry;
        entry.image = std::move(picture);
        c.images.append(entry);
    };
    // The order of appending fixes the indices used below: 0 body, 1 blink, 2 and 3 mouths, 4
    // empty, 5 bars.
    image(makeDisc(61, 45, 10, 3, Transparent));
    image(makeDisc(30, 10, 40, 3, Transparent));
    image(makeDisc(13, 7, 80, 4, Transparent));
    image(makeDisc(17, 9, 120, 5, Transparent));
    c.images.append(acs::ImageEntry{}); // an empty slot
    image(makeBars(257, 5, 150));

    // This is sound 0, played by Show's first frame.
    c.sounds.append({makeWave(300), 0});

    acs::Animation show;
    show.name = QStringLiteral("Show");
    show.transition = acs::TransitionType::ReturnAnimation;
    show.returnAnimation = QStringLiteral("RESTPOSE");
    show.frames = {
        acs::Frame{{{0, 2, 1}}, 0, 10, -1, {}, {}},
        acs::Frame{{{1, 17, 8}, {0, 2, 1}}, acs::Frame::NoSound, 0, -2, {{0, 30}, {1, 50}}, {}},
    };
    c.animations.append(show);

    acs::Animation rest;
    rest.name = QStringLiteral("RestPose");
    rest.transition = acs::TransitionType::None;
    acs::Frame talk{{{0, 2, 1}}, acs::Frame::NoSound, 20, -2, {}, {}};
    // Shape 0 uses the empty slot 4, odd shapes use image 2 and other even shapes use image 3.
    // Only shape 6 replaces the top image, so shape 5 draws image 2 and shape 6 swaps in image 3.
    for (int shape = 0; shape < acs::MouthShapeCount; ++shape) {
        acs::MouthOverlay overlay;
        overlay.shape = acs::MouthShape(shape);
        overlay.imageIndex = shape == 0 ? 4 : (shape % 2 ? 2 : 3);
        overlay.replacesTopImage = shape == 6;
        overlay.x = 25;
        overlay.y = 30;
        overlay.pointX = 6;
        overlay.pointY = 3;
        talk.overlays.append(overlay);
    }
    rest.frames = {talk};
    c.animations.append(rest);

    acs::Animation blink;
    blink.name = QStringLiteral("Blink");
    blink.transition = acs::TransitionType::ExitBranches;
    // The first frame stacks images 5, 1 and 0. The second has no image and one branch, to frame 0
    // at 100.
    blink.frames = {
        acs::Frame{{{5, -100, -2}, {1, 17, 8}, {0, 2, 1}}, acs::Frame::NoSound, 5, 2, {}, {}},
        acs::Frame{{}, acs::Frame::NoSound, 0, -1, {{0, 100}}, {}},
        acs::Frame{{{0, 2, 1}}, acs::Frame::NoSound, 5, -2, {}, {}},
    };
    c.animations.append(blink);

    // An animation with no frames at all.
    acs::Animation empty;
    empty.name = QStringLiteral("Nothing");
    c.animations.append(empty);
    return c;
}

} // namespace acstest
