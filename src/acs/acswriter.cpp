/*
 * Serialises a CharacterData into the byte layout of a character file and saves it. writeCharacter
 * validates first, reserves a 36-byte header, and appends each animation, image and sound as a
 * block while recording its offset and size. It then writes the three lists from those locators
 * and the character info last; only then are the header's locators patched in. ByteWriter supplies
 * the little-endian primitives and format records, and crc32 fills in checksums left at zero.
 */
#include "acs/acswriter.h"

#include "acs/acscompression.h"
#include "binary/writer.h"

#include <QSaveFile>

#include <array>

// Writes the layout the original tools produce: header, animations, images,
// sounds, then the three lists, then the character info with the localized
// info last. Readers follow the locators, so the order is a courtesy.

namespace acs {

namespace {

constexpr uint32_t Signature = 0xABCDABC3;
// The signature plus four offset/size pairs: nine 32-bit fields.
constexpr qsizetype HeaderSize = 36;

// The shared little-endian writer with the character format's own records.
class ByteWriter
{
public:
    QByteArray bytes;

    qsizetype size() const { return bytes.size(); }
    void u8(uint8_t v) { binary::append8(bytes, v); }
    void u16(uint16_t v) { binary::append16(bytes, v); }
    void u32(uint32_t v) { binary::append32(bytes, v); }
    void i16(int16_t v) { u16(uint16_t(v)); }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void raw(QByteArrayView data) { bytes.append(data); }
    // Overwrites four bytes already written; this fills in locators whose values are known only
    // later.
    void patch32(qsizetype at, uint32_t v) { binary::put32(bytes, at, v); }
    // The terminator follows only non-empty text.
    void string(const QString &text)
    {
        // The length is in UTF-16 code units without the terminator: "AB" takes 4 + 4 + 2 = 10
        // bytes, an empty string only its 4-byte length.
        u32(uint32_t(text.size()));
        if (text.isEmpty())
            return;
        for (QChar c : text)
            u16(c.unicode());
        u16(0);
    }
    // The Windows GUID layout: three little-endian integers, then the eight data4 bytes as they
    // are, 16 bytes in all.
    void guid(const QUuid &id)
    {
        u32(id.data1);
        u16(id.data2);
        u16(id.data3);
        for (uchar b : id.data4)
            u8(b);
    }
    // A COLORREF: red, green, blue, then a zero byte; alpha is dropped.
    void colorRef(const QColor &color)
    {
        u8(uint8_t(color.red()));
        u8(uint8_t(color.green()));
        u8(uint8_t(color.blue()));
        u8(0);
    }
    // A 32-bit size followed by the bytes; used for overlay regions, tray icon DIBs and compressed
    // pixels.
    void dataBlock(QByteArrayView data)
    {
        u32(uint32_t(data.size()));
        raw(data);
    }
};

// Absolute file offset and byte length of one block; the lists and the header are built from
// these.
struct Locator
{
    uint32_t offset = 0;
    uint32_t size = 0;
};

Error invalid(const QString &what)
{
    return error(QStringLiteral("cannot write the character: ") + what);
}

// Rejects data that the fixed-width fields cannot hold, or whose indices point outside their
// lists, so the writers below can narrow counts to 16 or 8 bits without wrapping. The first
// problem found is returned.
ErrorOr<void> validate(const CharacterData &c)
{
    const CharacterInfo &info = c.info;
    if (info.palette.size() > 256)
        return invalid(QStringLiteral("the palette has %1 colours, more than 256").arg(info.palette.size()));
    if (info.states.size() > 0xFFFF || info.localized.size() > 0xFFFF)
        return invalid(QStringLiteral("too many states or languages"));
    for (const State &state : info.states)
        if (state.animations.size() > 0xFFFF)
            return invalid(QStringLiteral("state \"%1\" names too many animations").arg(state.name));
    // 0xFFFF is Frame::NoSound, so only indices up to 0xFFFE can refer to a sound; a list of
    // 0xFFFF or more sounds is refused.
    if (c.sounds.size() >= 0xFFFF)
        return invalid(QStringLiteral("%1 sounds are more than the format can refer to").arg(c.sounds.size()));
    for (qsizetype i = 0; i < c.images.size(); ++i) {
        const ImageEntry &entry = c.images[i];
        // imageBytes addresses rows by stride, so a buffer of any other size would put those
        // ranges in the wrong place.
        if (entry.image && entry.image->pixels.size() != entry.image->stride() * entry.image->height)
            return invalid(QStringLiteral("image %1 holds %2 bytes where %3 were expected")
                               .arg(i)
                               .arg(entry.image->pixels.size())
                               .arg(entry.image->stride() * entry.image->height));
    }
    for (const Animation &animation : c.animations) {
        const qsizetype frameCount = animation.frames.size();
        if (frameCount > 0xFFFF)
            return invalid(QStringLiteral("animation \"%1\" has too many frames").arg(animation.name));
        for (qsizetype f = 0; f < frameCount; ++f) {
            const Frame &frame = animation.frames[f];
            auto bad = [&](const QString &what) {
                return invalid(QStringLiteral("animation \"%1\" frame %2 %3").arg(animation.name).arg(f).arg(what));
            };
            // Image counts are stored in 16 bits, branch and overlay counts in 8.
            if (frame.images.size() > 0xFFFF || frame.branches.size() > 0xFF || frame.overlays.size() > 0xFF)
                return bad(QStringLiteral("has too many images, branches or overlays"));
            for (const FrameImage &image : frame.images)
                if (image.imageIndex >= uint32_t(c.images.size()))
                    return bad(QStringLiteral("refers to image %1 of %2").arg(image.imageIndex).arg(c.images.size()));
            for (const MouthOverlay &overlay : frame.overlays) {
                if (overlay.imageIndex >= c.images.size())
                    return bad(QStringLiteral("has an overlay of image %1 of %2").arg(overlay.imageIndex).arg(c.images.size()));
                if (uint8_t(overlay.shape) >= MouthShapeCount)
                    return bad(QStringLiteral("has an overlay of an unknown mouth shape"));
            }
            if (frame.hasSound() && frame.soundIndex >= c.sounds.size())
                return bad(QStringLiteral("refers to sound %1 of %2").arg(frame.soundIndex).arg(c.sounds.size()));
            // A negative exit frame means none and passes; any other value must be a frame of the
            // same animation.
            if (frame.exitFrame >= frameCount)
                return bad(QStringLiteral("exits to frame %1 of %2").arg(frame.exitFrame).arg(frameCount));
            for (const Branch &branch : frame.branches)
                if (branch.frameIndex >= frameCount)
                    return bad(QStringLiteral("branches to frame %1 of %2").arg(branch.frameIndex).arg(frameCount));
        }
    }
    return {};
}

// Each animation is one block: its stored name, transition and return animation, then every frame
// with its images, sound, duration, exit frame, branches and overlays, in that field order.
QByteArray animationBytes(const Animation &animation)
{
    ByteWriter w;
    // With no stored name the listed name is upper-cased, e.g. "Greet" is stored as "GREET".
    w.string(animation.storedName.isEmpty() ? animation.name.toUpper() : animation.storedName);
    w.u8(uint8_t(animation.transition));
    w.string(animation.returnAnimation);
    w.u16(uint16_t(animation.frames.size()));
    for (const Frame &frame : animation.frames) {
        w.u16(uint16_t(frame.images.size()));
        for (const FrameImage &image : frame.images) {
            w.u32(image.imageIndex);
            w.i16(image.x);
            w.i16(image.y);
        }
        w.u16(frame.soundIndex);
        w.u16(frame.duration);
        w.i16(frame.exitFrame);
        w.u8(uint8_t(frame.branches.size()));
        for (const Branch &branch : frame.branches) {
            w.u16(branch.frameIndex);
            w.u16(branch.probability);
        }
        w.u8(uint8_t(frame.overlays.size()));
        for (const MouthOverlay &overlay : frame.overlays) {
            w.u8(uint8_t(overlay.shape));
            w.u8(overlay.replacesTopImage ? 1 : 0);
            w.u16(overlay.imageIndex);
            w.u8(overlay.reserved);
            // Tells a reader whether a size-prefixed region block follows the overlay's fixed
            // fields.
            w.u8(overlay.regionData ? 1 : 0);
            w.i16(overlay.x);
            w.i16(overlay.y);
            w.u16(overlay.pointX);
            w.u16(overlay.pointY);
            if (overlay.regionData)
                w.dataBlock(*overlay.regionData);
        }
    }
    return w.bytes;
}

// Writes an RGNDATA: a 32-byte header (its own size, type 1, rectangle count, bytes of
// rectangles), then the bound and the rectangles at 16 bytes each, so n rectangles take 32 + 16n
// bytes.
QByteArray regionBytes(const Region &region)
{
    ByteWriter w;
    w.u32(32);
    w.u32(1); // a list of rectangles
    w.u32(uint32_t(region.rects.size()));
    w.u32(uint32_t(region.rects.size() * 16));
    // QRect right and bottom are inclusive, so left + width gives the exclusive edge:
    // QRect(QPoint(1,0), QPoint(2,3)) is written as 1, 0, 3, 4.
    auto rect = [&](const QRect &r) {
        w.i32(r.left());
        w.i32(r.top());
        w.i32(r.left() + r.width()); // exclusive
        w.i32(r.top() + r.height());
    };
    // A region with no rectangles gets an all-zero bound rather than the corners of its QRect.
    if (region.rects.isEmpty()) {
        for (int i = 0; i < 4; ++i)
            w.i32(0);
    } else {
        rect(region.bound);
    }
    for (const QRect &r : region.rects)
        rect(r);
    return w.bytes;
}

// An image record: a presence byte, width, height, a compression flag, the compressed pixels with
// their size, then the compressed region with its packed and unpacked sizes.
QByteArray imageBytes(const ImageEntry &entry, uint8_t transparentIndex)
{
    ByteWriter w;
    if (!entry.image) {
        w.u8(0); // an empty slot
        return w.bytes;
    }
    const Image &image = *entry.image;
    // Row padding is written as zeros whatever the caller left in it.
    QByteArray pixels = image.pixels;
    const qsizetype stride = image.stride();
    // Only widths that are not a multiple of four have padding: width 5 has stride 8, and bytes 5
    // to 7 of each row are cleared.
    if (stride != image.width)
        for (int row = 0; row < image.height; ++row)
            std::fill(pixels.begin() + row * stride + image.width, pixels.begin() + (row + 1) * stride, '\0');
    w.u8(1);
    w.u16(image.width);
    w.u16(image.height);
    w.u8(1); // compressed
    w.dataBlock(compress(pixels, stride));
    // A region given by the caller is kept; otherwise it is derived from the pixels with the
    // character's transparent index.
    const QByteArray region = regionBytes(entry.region ? *entry.region : image.opaqueRegion(transparentIndex));
    const QByteArray packed = compress(region);
    w.u32(uint32_t(packed.size()));
    w.u32(uint32_t(region.size()));
    w.raw(packed);
    return w.bytes;
}

// Writes into the file's own writer, so every offset taken from w.size() is an absolute file
// position.
void writeCharacterInfo(ByteWriter &w, const CharacterInfo &info)
{
    w.u16(info.minorVersion);
    w.u16(info.majorVersion);
    // The localized-info locator (offset, size) is written as zeros here and patched at the end,
    // once its position is known.
    const qsizetype localizedLocator = w.size();
    w.u32(0);
    w.u32(0);
    w.guid(info.guid);
    w.u16(info.width);
    w.u16(info.height);
    w.u8(info.transparentIndex);
    // The enable and disable bits always follow the optional blocks: a voice forces VoiceEnabled
    // and clears VoiceDisabled whatever info.flags holds, so a reader finds a block exactly when
    // the flags announce one.
    uint32_t flags = info.flags
                     & ~(Flag::VoiceDisabled | Flag::VoiceEnabled | Flag::BalloonDisabled | Flag::BalloonEnabled);
    flags |= info.voice ? Flag::VoiceEnabled : Flag::VoiceDisabled;
    flags |= info.balloon ? Flag::BalloonEnabled : Flag::BalloonDisabled;
    w.u32(flags);
    w.u16(info.animationSetMajorVersion);
    w.u16(info.animationSetMinorVersion);
    if (const auto &voice = info.voice) {
        w.guid(voice->engineId);
        w.guid(voice->modeId);
        w.u32(voice->speed);
        w.u16(voice->pitch);
        w.u8(voice->hasExtraData ? 1 : 0);
        if (voice->hasExtraData) {
            w.u16(voice->languageId);
            w.string(voice->dialect);
            w.u16(voice->gender);
            w.u16(voice->age);
            w.string(voice->style);
        }
    }
    if (const auto &balloon = info.balloon) {
        w.u8(balloon->lines);
        w.u8(balloon->charactersPerLine);
        w.colorRef(balloon->textColor);
        w.colorRef(balloon->backgroundColor);
        w.colorRef(balloon->borderColor);
        w.string(balloon->fontName);
        w.i32(balloon->fontHeight);
        w.i32(balloon->fontWeight);
        w.u8(balloon->italic ? 1 : 0);
        w.u8(balloon->reserved);
    }
    // Palette entries are written as RGBQUAD: blue, green, red, zero.
    w.u32(uint32_t(info.palette.size()));
    for (QRgb color : info.palette) {
        w.u8(uint8_t(qBlue(color)));
        w.u8(uint8_t(qGreen(color)));
        w.u8(uint8_t(qRed(color)));
        w.u8(0);
    }
    w.u8(info.trayIcon ? 1 : 0);
    if (info.trayIcon) {
        w.dataBlock(info.trayIcon->maskDib);
        w.dataBlock(info.trayIcon->colorDib);
    }
    w.u16(uint16_t(info.states.size()));
    for (const State &state : info.states) {
        w.string(state.name);
        w.u16(uint16_t(state.animations.size()));
        for (const QString &name : state.animations)
            w.string(name);
    }
    const qsizetype localizedStart = w.size();
    w.u16(uint16_t(info.localized.size()));
    for (const LocalizedInfo &entry : info.localized) {
        w.u16(entry.languageId);
        w.string(entry.name);
        w.string(entry.description);
        w.string(entry.extraData);
    }
    // Localized info is the last thing written, so its size runs to the current end.
    w.patch32(localizedLocator, uint32_t(localizedStart));
    w.patch32(localizedLocator + 4, uint32_t(w.size() - localizedStart));
}

// Builds the 256-entry table for the reflected CRC-32 polynomial once, on first use;
// initialisation of the static local is thread-safe.
const std::array<uint32_t, 256> &crcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

} // namespace

// The standard CRC-32 also used by zlib: start with all ones, one table step per byte, final
// inversion. "123456789" gives 0xCBF43926, and empty input gives 0.
uint32_t crc32(QByteArrayView data)
{
    const auto &table = crcTable();
    uint32_t crc = 0xFFFFFFFFu;
    for (char byte : data)
        crc = table[(crc ^ uint8_t(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

ErrorOr<QByteArray> writeCharacter(const CharacterData &character)
{
    RETURN_IF_ERROR(validate(character));
    ByteWriter w;
    w.bytes.reserve(1024 * 1024);
    // A placeholder for the header, whose fields are patched once every offset is known.
    w.raw(QByteArray(HeaderSize, '\0'));

    // Appends a block and returns where it landed and how long it is.
    auto block = [&](QByteArrayView bytes) {
        const Locator locator{uint32_t(w.size()), uint32_t(bytes.size())};
        w.raw(bytes);
        return locator;
    };
    QList<Locator> animations, images, sounds;
    for (const Animation &animation : character.animations)
        animations.append(block(animationBytes(animation)));
    QList<uint32_t> imageChecksums;
    for (const ImageEntry &entry : character.images) {
        const QByteArray bytes = imageBytes(entry, character.info.transparentIndex);
        images.append(block(bytes));
        // A nonzero checksum is kept; otherwise the CRC-32 of the entry's pixel buffer is used,
        // which is 0 for an empty slot.
        imageChecksums.append(entry.checksum != 0 ? entry.checksum
                                                  : crc32(entry.image ? entry.image->pixels : QByteArray()));
    }
    for (const SoundEntry &sound : character.sounds)
        sounds.append(block(sound.wave));

    const qsizetype animationList = w.size();
    w.u32(uint32_t(animations.size()));
    for (qsizetype i = 0; i < animations.size(); ++i) {
        w.string(character.animations[i].name);
        w.u32(animations[i].offset);
        w.u32(animations[i].size);
    }
    const qsizetype imageList = w.size();
    w.u32(uint32_t(images.size()));
    for (qsizetype i = 0; i < images.size(); ++i) {
        w.u32(images[i].offset);
        w.u32(images[i].size);
        w.u32(imageChecksums[i]);
    }
    const qsizetype soundList = w.size();
    w.u32(uint32_t(sounds.size()));
    for (qsizetype i = 0; i < sounds.size(); ++i) {
        w.u32(sounds[i].offset);
        w.u32(sounds[i].size);
        const SoundEntry &sound = character.sounds[i];
        w.u32(sound.checksum != 0 ? sound.checksum : crc32(sound.wave));
    }
    const qsizetype characterInfo = w.size();
    writeCharacterInfo(w, character.info);
    // Every offset and size in the header and lists is 32-bit, so a larger file could not be
    // addressed.
    if (w.size() > qsizetype(0xFFFFFFFFu))
        return invalid(QStringLiteral("the file would be larger than 4 GiB"));

    // Header order: the signature, then offset and size of the character info, the animation list,
    // the image list and the sound list. Each list's size is the distance to the next section.
    w.patch32(0, Signature);
    w.patch32(4, uint32_t(characterInfo));
    w.patch32(8, uint32_t(w.size() - characterInfo));
    w.patch32(12, uint32_t(animationList));
    w.patch32(16, uint32_t(imageList - animationList));
    w.patch32(20, uint32_t(imageList));
    w.patch32(24, uint32_t(soundList - imageList));
    w.patch32(28, uint32_t(soundList));
    w.patch32(32, uint32_t(characterInfo - soundList));
    return std::move(w.bytes);
}

ErrorOr<void> saveCharacter(const CharacterData &character, const QString &path)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file at path as it was.
    TRY_ASSIGN(const QByteArray bytes, writeCharacter(character));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        return error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return {};
}

} // namespace acs
