#include "acs/acs15file.h"

#include "acs/acscompression.h"
#include "acs/acsfile.h"
#include "acs/acsrecords.h"
#include "binary/reader.h"
#include "compound/compounddocument.h"

#include <QtEndian>

#include <algorithm>

// The layout was worked out from real character files and is written down in
// docs/agent-1.5-format.md. The compound document holds "char.acf" (the
// character) and one "animN.aaf" stream an animation, each compressed with the
// same codec as Agent 2.0 images. Inside, the records are those of Agent 2.0
// with small differences: texts carry no terminating zero, there are no
// locators, no language ids, no animation set version and no tray icon.

namespace acs {

namespace {

using records::checkCount;
using records::readGuid;

constexpr uint32_t CharacterSignature = 0xABCDABC1;
constexpr qsizetype CharacterHeaderSize = 12;
constexpr qsizetype AnimationHeaderSize = 17;
// The codec expands no block more than 1,058 times; and no decoded stream of a
// real character comes near 64 MB (one frame of 640 x 480 is 300 KB).
constexpr qint64 MaxExpansion = 1058;
constexpr qint64 MaxDecodedStream = 64 * 1024 * 1024;

// Messages name the stream and, for faults inside it, the offset within the
// decoded stream: "ACS: anim3.aaf: frame count runs past ... (offset 120)".
// The label must outlive every reader over the stream.
struct Stream
{
    QString name;
    QByteArray label; // "ACS: anim3.aaf"
    QByteArray bytes; // decoded
    binary::Reader reader() const { return binary::Reader(bytes, QLatin1StringView(label)); }
    Error fault(const QString &what) const { return error(QStringLiteral("%1: %2").arg(name, what)); }
};

// A message of the shared readers without its "ACS: " in front.
QString withoutFormat(const QString &message)
{
    const QString prefix = QString(FormatName) + QStringLiteral(": ");
    return message.startsWith(prefix) ? message.mid(prefix.size()) : message;
}

ErrorOr<QString> readString(binary::Reader &reader, const char *what)
{
    return records::readString(reader, what, records::TextEnd::None);
}

// Decodes one stream after its header of 'headerSize' bytes, which ends with
// the decoded and the stored size of the body.
ErrorOr<Stream> decodeStream(const QString &name, const QByteArray &raw, qsizetype headerSize, bool compressed)
{
    Stream stream;
    stream.name = name;
    stream.label = QString(QString(FormatName) + QStringLiteral(": ") + name).toLatin1();
    if (raw.size() < headerSize)
        return stream.fault(QStringLiteral("stream of %1 bytes is shorter than its header").arg(raw.size()));
    const uint32_t decodedSize = qFromLittleEndian<uint32_t>(raw.constData() + headerSize - 8);
    const uint32_t storedSize = qFromLittleEndian<uint32_t>(raw.constData() + headerSize - 4);
    const QByteArrayView body = QByteArrayView(raw).sliced(headerSize);
    if (storedSize > body.size())
        return stream.fault(QStringLiteral("stream holds %1 bytes where its header promises %2")
                                .arg(body.size())
                                .arg(storedSize));
    if (!compressed) {
        if (decodedSize != storedSize)
            return stream.fault(QStringLiteral("uncompressed body of %1 bytes claims %2").arg(storedSize).arg(decodedSize));
        stream.bytes = body.first(storedSize).toByteArray();
        return stream;
    }
    if (decodedSize > MaxDecodedStream || qint64(decodedSize) > qint64(storedSize) * MaxExpansion)
        return stream.fault(QStringLiteral("%1 bytes cannot come from %2 compressed bytes").arg(decodedSize).arg(storedSize));
    auto decoded = decompress(body.first(storedSize), decodedSize);
    if (!decoded)
        return stream.fault(QStringLiteral("cannot be decompressed: %1").arg(withoutFormat(decoded.errorMessage())));
    stream.bytes = std::move(decoded).value();
    return stream;
}

struct ListedAnimation
{
    QString name;
    QString streamName;
    QString returnAnimation;
};

// No language, gender, age or style is stored after the voice.
ErrorOr<VoiceInfo> readVoice(binary::Reader &reader)
{
    TRY_ASSIGN(VoiceInfo voice, records::readVoiceStart(reader));
    voice.hasExtraData = false;
    return voice;
}

ErrorOr<CharacterInfo> readCharacter(const Stream &stream, QList<ListedAnimation> &listed)
{
    binary::Reader reader = stream.reader();
    CharacterInfo info;
    const qint64 versionAt = reader.position();
    TRY_ASSIGN(const uint16_t minorVersion, reader.u16("character version"));
    TRY_ASSIGN(const uint16_t majorVersion, reader.u16("character version"));
    if (majorVersion != 1)
        return Error::at(QString::fromLatin1(stream.label),
                         QStringLiteral("character version %1.%2 is not 1.x").arg(majorVersion).arg(minorVersion),
                         versionAt);
    TRY_ASSIGN(const uint16_t animationCount, reader.u16("animation count"));
    RETURN_IF_ERROR(checkCount(reader, animationCount, 16, "animation"));
    listed.reserve(animationCount);
    for (uint16_t i = 0; i < animationCount; ++i) {
        ListedAnimation animation;
        TRY_ASSIGN(animation.name, readString(reader, "animation name"));
        TRY_ASSIGN(animation.streamName, readString(reader, "animation stream name"));
        TRY_ASSIGN(animation.returnAnimation, readString(reader, "return animation name"));
        RETURN_IF_ERROR(reader.u32("animation checksum"));
        listed.append(std::move(animation));
    }
    TRY_ASSIGN(info.guid, readGuid(reader, "character GUID"));
    LocalizedInfo text; // one language, which the file does not name
    TRY_ASSIGN(text.name, readString(reader, "character name"));
    TRY_ASSIGN(text.description, readString(reader, "character description"));
    TRY_ASSIGN(text.extraData, readString(reader, "character extra data"));
    info.localized.append(std::move(text));
    TRY_ASSIGN(info.width, reader.u16("character width"));
    TRY_ASSIGN(info.height, reader.u16("character height"));
    TRY_ASSIGN(info.transparentIndex, reader.u8("transparent colour index"));
    TRY_ASSIGN(info.flags, reader.u32("character flags"));
    if (info.flags & Flag::VoiceEnabled) {
        TRY_ASSIGN(info.voice, readVoice(reader));
    }
    if (info.flags & Flag::BalloonEnabled) {
        TRY_ASSIGN(info.balloon, records::readBalloon(reader, records::TextEnd::None));
    }
    TRY_ASSIGN(info.palette, records::readPalette(reader));

    TRY_ASSIGN(const uint16_t stateCount, reader.u16("state count"));
    RETURN_IF_ERROR(checkCount(reader, stateCount, 6, "state"));
    info.states.reserve(stateCount);
    for (uint16_t i = 0; i < stateCount; ++i) {
        State state;
        TRY_ASSIGN(state.name, readString(reader, "state name"));
        TRY_ASSIGN(const uint16_t names, reader.u16("state animation count"));
        RETURN_IF_ERROR(checkCount(reader, names, 4, "state animation"));
        for (uint16_t n = 0; n < names; ++n) {
            TRY_ASSIGN(QString name, readString(reader, "state animation name"));
            state.animations.append(std::move(name));
        }
        info.states.append(std::move(state));
    }
    return info;
}

// Pixels as stored: a byte count, a compression byte, then the rows bottom-up.
ErrorOr<Image> readPixels(binary::Reader &reader, int width, int height, uint32_t count, const char *what)
{
    const qint64 at = reader.position();
    TRY_ASSIGN(const uint8_t compression, reader.u8(what));
    if (compression != 0)
        return reader.error(QStringLiteral("%1 is compressed (%2), which is not known").arg(QLatin1String(what)).arg(compression));
    Image image;
    image.width = uint16_t(width);
    image.height = uint16_t(height);
    if (qint64(count) != qint64(image.stride()) * height)
        return Error::at(QString(reader.format()),
                         QStringLiteral("%1 holds %2 bytes where %3 x %4 pixels take %5")
                             .arg(QLatin1String(what))
                             .arg(count)
                             .arg(width)
                             .arg(height)
                             .arg(qint64(image.stride()) * height),
                         at);
    TRY_ASSIGN(const QByteArrayView pixels, reader.bytes(count, what));
    image.pixels = pixels.toByteArray();
    return image;
}

// One animation stream: its pictures go to the end of 'images'.
ErrorOr<Animation> readAnimation(const Stream &stream, const ListedAnimation &listed, const CharacterInfo &info,
                                 QList<ImageEntry> &images)
{
    binary::Reader reader = stream.reader();
    Animation animation;
    animation.name = listed.name;
    animation.storedName = listed.name;
    TRY_ASSIGN(const uint16_t transition, reader.u16("transition type"));
    // Only 0 is seen, in animations with and without a return animation. Any
    // other value ends the animation where it stands, the safe reading.
    animation.transition = transition == 0 && !listed.returnAnimation.isEmpty() ? TransitionType::ReturnAnimation
                                                                                : TransitionType::None;
    if (animation.transition == TransitionType::ReturnAnimation)
        animation.returnAnimation = listed.returnAnimation;

    TRY_ASSIGN(const uint16_t pictureCount, reader.u16("picture count"));
    RETURN_IF_ERROR(checkCount(reader, pictureCount, 9, "picture"));
    const qsizetype firstPicture = images.size();
    for (uint16_t i = 0; i < pictureCount; ++i) {
        TRY_ASSIGN(const uint32_t count, reader.u32("picture size"));
        ImageEntry entry;
        TRY_ASSIGN(entry.image, readPixels(reader, info.width, info.height, count, "picture"));
        TRY_ASSIGN(const uint32_t regionSize, reader.u32("picture region size"));
        const qint64 regionAt = reader.position();
        TRY_ASSIGN(const QByteArrayView region, reader.bytes(regionSize, "picture region"));
        TRY_ASSIGN(entry.region, parseRegionData(region, regionAt, reader.format()));
        images.append(std::move(entry));
    }

    TRY_ASSIGN(const uint16_t frameCount, reader.u16("frame count"));
    RETURN_IF_ERROR(checkCount(reader, frameCount, 12, "frame"));
    animation.frames.reserve(frameCount);
    for (uint16_t f = 0; f < frameCount; ++f) {
        Frame frame;
        const qint64 at = reader.position();
        TRY_ASSIGN(const uint16_t picture, reader.u16("frame picture"));
        if (picture >= pictureCount)
            return Error::at(QString(reader.format()),
                             QStringLiteral("frame %1 shows picture %2 of %3").arg(f).arg(picture).arg(pictureCount), at);
        frame.images.append(FrameImage{uint32_t(firstPicture + picture), 0, 0});
        // Sounds are not kept in the file's streams as far as is known: a
        // frame's sound plays nothing.
        RETURN_IF_ERROR(reader.u16("frame sound"));
        frame.soundIndex = Frame::NoSound;
        TRY_ASSIGN(frame.duration, reader.u16("frame duration"));
        const qint64 unknownAt = reader.position();
        TRY_ASSIGN(const QByteArrayView unknown, reader.bytes(5, "frame branches"));
        if (unknown != QByteArrayView("\0\0\0\0\0", 5))
            return Error::at(QString(reader.format()),
                             QStringLiteral("frame %1 has exit or branch data (%2), which cannot be read yet")
                                 .arg(f)
                                 .arg(QString::fromLatin1(unknown.toByteArray().toHex(' '))),
                             unknownAt);
        TRY_ASSIGN(const uint8_t overlayCount, reader.u8("mouth overlay count"));
        RETURN_IF_ERROR(checkCount(reader, overlayCount, 5, "mouth overlay"));
        for (uint8_t i = 0; i < overlayCount; ++i) {
            const qint64 shapeAt = reader.position();
            TRY_ASSIGN(const uint8_t shape, reader.u8("mouth shape"));
            if (shape >= MouthShapeCount)
                return Error::at(QString(reader.format()), QStringLiteral("mouth shape %1 is not one of 0 to 6").arg(shape),
                                 shapeAt);
            TRY_ASSIGN(const uint32_t count, reader.u32("mouth picture size"));
            if (count == 0)
                continue; // no picture of its own: the frame shows as it is
            TRY_ASSIGN(const uint8_t compression, reader.u8("mouth picture compression"));
            if (compression != 0)
                return reader.error(QStringLiteral("mouth picture is compressed (%1), which is not known").arg(compression));
            MouthOverlay overlay;
            overlay.shape = MouthShape(shape);
            TRY_ASSIGN(overlay.x, reader.i16("mouth picture x"));
            TRY_ASSIGN(overlay.y, reader.i16("mouth picture y"));
            Image image;
            TRY_ASSIGN(image.width, reader.u16("mouth picture width"));
            TRY_ASSIGN(image.height, reader.u16("mouth picture height"));
            if (qint64(count) != qint64(image.stride()) * image.height)
                return Error::at(QString(reader.format()),
                                 QStringLiteral("mouth picture holds %1 bytes where %2 x %3 pixels take %4")
                                     .arg(count)
                                     .arg(image.width)
                                     .arg(image.height)
                                     .arg(qint64(image.stride()) * image.height),
                                 shapeAt);
            TRY_ASSIGN(const QByteArrayView mouthPixels, reader.bytes(count, "mouth picture"));
            image.pixels = mouthPixels.toByteArray();
            overlay.imageIndex = uint16_t(images.size());
            if (images.size() >= 0xFFFF)
                return reader.error(QStringLiteral("too many mouth pictures"));
            ImageEntry entry;
            entry.image = std::move(image);
            images.append(std::move(entry));
            frame.overlays.append(std::move(overlay));
        }
        animation.frames.append(std::move(frame));
    }
    return animation;
}

ErrorOr<CharacterData> readCharacterFile(QByteArray data)
{
    TRY_ASSIGN(const compound::Document document, compound::Document::open(std::move(data), FormatName));
    if (!document.hasStream(QStringLiteral("char.acf")))
        return error(QStringLiteral("this compound document holds no \"char.acf\" stream, so it is not an Agent 1.5 "
                                    "character file"));
    TRY_ASSIGN(const QByteArray characterRaw, document.stream(QStringLiteral("char.acf")));
    TRY_ASSIGN(const Stream characterStream,
               decodeStream(QStringLiteral("char.acf"), characterRaw, CharacterHeaderSize, true));
    const uint32_t signature = qFromLittleEndian<uint32_t>(characterRaw.constData());
    if (signature != CharacterSignature)
        return characterStream.fault(QStringLiteral("signature %1 is not that of a character")
                                         .arg(QString::number(signature, 16).toUpper().rightJustified(8, QLatin1Char('0'))));
    CharacterData character;
    QList<ListedAnimation> listed;
    TRY_ASSIGN(character.info, readCharacter(characterStream, listed));
    if (qint64(character.info.width) * character.info.height == 0)
        return characterStream.fault(QStringLiteral("character of %1 x %2 pixels has no area")
                                         .arg(character.info.width)
                                         .arg(character.info.height));

    character.animations.reserve(listed.size());
    for (const ListedAnimation &entry : listed) {
        if (!document.hasStream(entry.streamName))
            return error(QStringLiteral("animation \"%1\" lies in stream \"%2\", which the file does not hold")
                             .arg(entry.name, entry.streamName));
        TRY_ASSIGN(const QByteArray raw, document.stream(entry.streamName));
        // version, checksum, then whether the body is compressed
        const bool compressed = raw.size() < 9 || raw.at(8) != 0;
        TRY_ASSIGN(const Stream stream, decodeStream(entry.streamName, raw, AnimationHeaderSize, compressed));
        TRY_ASSIGN(Animation animation, readAnimation(stream, entry, character.info, character.images));
        character.animations.append(std::move(animation));
    }
    return character;
}

} // namespace

ErrorOr<CharacterData> readAgent15Character(QByteArray data)
{
    auto character = readCharacterFile(std::move(data));
    if (!character)
        return error(QStringLiteral("this Agent 1.5 character file cannot be read: %1")
                         .arg(withoutFormat(character.errorMessage())));
    return character;
}

} // namespace acs
