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
// locators, no language ids, no animation set version and no tray icon; each
// animation stream starts with its own sounds and pictures.

namespace acs::agent15 {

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
constexpr uint16_t NoPicture = 0xFFFF;
// Overlays index images with 16 bits; frames index sounds with 16 bits, of
// which 0xFFFF means none.
constexpr size_t MaxImages = 0xFFFF;
constexpr size_t MaxSounds = Frame::NoSound;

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

ErrorOr<CharacterInfo> readCharacterStream(const Stream &stream, QList<ListedAnimation> &listed)
{
    binary::Reader reader = stream.reader();
    CharacterInfo info;
    const qint64 versionAt = reader.position();
    // The version decides the layout only; the character keeps the version
    // of the Agent 2.0 files it can be written as.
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
    RETURN_IF_ERROR(records::readCharacterBody(reader, records::Dialect::agent15(minorVersion), info));
    return info;
}

// The pixels after a picture's byte count and compression byte (0): rows
// bottom-up, exactly as many bytes as 'width' x 'height' pixels take.
ErrorOr<Piece> readPixels(binary::Reader &reader, int stream, uint16_t width, uint16_t height, uint32_t count,
                          qint64 at, const char *what)
{
    const qint64 expected = qint64(Image::strideFor(width)) * height;
    if (qint64(count) != expected)
        return Error::at(QString(reader.format()),
                         QStringLiteral("%1 holds %2 bytes where %3 x %4 pixels take %5")
                             .arg(QLatin1String(what))
                             .arg(count)
                             .arg(width)
                             .arg(height)
                             .arg(expected),
                         at);
    const uint32_t offset = uint32_t(reader.position());
    RETURN_IF_ERROR(reader.skip(count, what));
    return Piece{stream, offset, count};
}

ErrorOr<void> readCompression(binary::Reader &reader, const char *what)
{
    TRY_ASSIGN(const uint8_t compression, reader.u8(what));
    if (compression != 0)
        return reader.error(QStringLiteral("%1 is compressed (%2), which is not known").arg(QLatin1String(what)).arg(compression));
    return {};
}

// Frames name pictures and sounds of their own stream; in the character they
// index its image and sound lists, where the stream's own start here.
struct StreamStart
{
    int stream = 0;
    size_t firstPicture = 0;
    size_t firstSound = 0;
    uint16_t pictureCount = 0;
    uint16_t soundCount = 0;
};

ErrorOr<MouthOverlay> readMouthPicture(binary::Reader &reader, MouthShape shape, uint32_t count, qint64 at,
                                       const StreamStart &start, Character &character)
{
    RETURN_IF_ERROR(readCompression(reader, "mouth picture"));
    MouthOverlay overlay;
    overlay.shape = shape;
    Picture mouth;
    TRY_ASSIGN(overlay.x, reader.i16("mouth picture x"));
    TRY_ASSIGN(overlay.y, reader.i16("mouth picture y"));
    TRY_ASSIGN(mouth.width, reader.u16("mouth picture width"));
    TRY_ASSIGN(mouth.height, reader.u16("mouth picture height"));
    TRY_ASSIGN(mouth.pixels, readPixels(reader, start.stream, mouth.width, mouth.height, count, at, "mouth picture"));
    if (character.pictures.size() >= MaxImages)
        return reader.error(QStringLiteral("too many mouth pictures"));
    overlay.imageIndex = uint16_t(character.pictures.size());
    character.pictures.push_back(mouth);
    return overlay;
}

ErrorOr<Frame> readFrame(binary::Reader &reader, int index, const StreamStart &start, Character &character)
{
    Frame frame;
    const qint64 at = reader.position();
    TRY_ASSIGN(const uint16_t picture, reader.u16("frame picture"));
    // A frame without a picture can still play a sound or branch.
    if (picture != NoPicture) {
        if (picture >= start.pictureCount)
            return Error::at(QString(reader.format()),
                             QStringLiteral("frame %1 shows picture %2 of %3").arg(index).arg(picture).arg(start.pictureCount),
                             at);
        frame.images.append(FrameImage{uint32_t(start.firstPicture + picture), 0, 0});
    }
    const qint64 soundAt = reader.position();
    TRY_ASSIGN(const uint16_t sound, reader.u16("frame sound"));
    if (sound != Frame::NoSound) {
        if (sound >= start.soundCount)
            return Error::at(QString(reader.format()),
                             QStringLiteral("frame %1 plays sound %2 of %3").arg(index).arg(sound).arg(start.soundCount),
                             soundAt);
        frame.soundIndex = uint16_t(start.firstSound + sound);
    }
    TRY_ASSIGN(frame.duration, reader.u16("frame duration"));
    // Zero in every frame seen; what they would mean is not known.
    RETURN_IF_ERROR(reader.skip(4, "frame"));
    TRY_ASSIGN(frame.branches, records::readBranches(reader));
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
        TRY_ASSIGN(MouthOverlay overlay, readMouthPicture(reader, MouthShape(shape), count, shapeAt, start, character));
        frame.overlays.append(std::move(overlay));
    }
    return frame;
}

// One animation stream: its sounds, then its pictures, then its frames. The
// sounds and pictures join the character's lists.
ErrorOr<Animation> readAnimation(const Stream &stream, int streamIndex, const ListedAnimation &listed,
                                 Character &character)
{
    binary::Reader reader = stream.reader();
    Animation animation;
    animation.name = listed.name;
    animation.storedName = listed.name;
    // How an animation ends is not stored in the stream: the listed return
    // animation plays after it, if there is one.
    animation.transition = listed.returnAnimation.isEmpty() ? TransitionType::None : TransitionType::ReturnAnimation;
    animation.returnAnimation = listed.returnAnimation;

    StreamStart start;
    start.stream = streamIndex;
    start.firstSound = character.sounds.size();
    TRY_ASSIGN(start.soundCount, reader.u16("sound count"));
    RETURN_IF_ERROR(checkCount(reader, start.soundCount, 4, "sound"));
    if (start.firstSound + start.soundCount > MaxSounds)
        return reader.error(QStringLiteral("too many sounds"));
    for (uint16_t i = 0; i < start.soundCount; ++i) {
        TRY_ASSIGN(const uint32_t size, reader.u32("sound size"));
        const uint32_t offset = uint32_t(reader.position());
        RETURN_IF_ERROR(reader.skip(size, "sound"));
        character.sounds.push_back(Piece{streamIndex, offset, size});
    }

    start.firstPicture = character.pictures.size();
    TRY_ASSIGN(start.pictureCount, reader.u16("picture count"));
    RETURN_IF_ERROR(checkCount(reader, start.pictureCount, 9, "picture"));
    if (start.firstPicture + start.pictureCount > MaxImages)
        return reader.error(QStringLiteral("too many pictures"));
    const CharacterInfo &info = character.info;
    for (uint16_t i = 0; i < start.pictureCount; ++i) {
        const qint64 at = reader.position();
        TRY_ASSIGN(const uint32_t count, reader.u32("picture size"));
        RETURN_IF_ERROR(readCompression(reader, "picture"));
        Picture picture;
        picture.width = info.width;
        picture.height = info.height;
        TRY_ASSIGN(picture.pixels, readPixels(reader, streamIndex, info.width, info.height, count, at, "picture"));
        TRY_ASSIGN(const uint32_t regionSize, reader.u32("picture region size"));
        const qint64 regionAt = reader.position();
        TRY_ASSIGN(const QByteArrayView region, reader.bytes(regionSize, "picture region"));
        RETURN_IF_ERROR(parseRegionData(region, regionAt, reader.format()));
        picture.region = Piece{streamIndex, uint32_t(regionAt), regionSize};
        character.pictures.push_back(picture);
    }

    TRY_ASSIGN(const uint16_t frameCount, reader.u16("frame count"));
    RETURN_IF_ERROR(checkCount(reader, frameCount, 12, "frame"));
    animation.frames.reserve(frameCount);
    for (uint16_t f = 0; f < frameCount; ++f) {
        TRY_ASSIGN(Frame frame, readFrame(reader, f, start, character));
        animation.frames.append(std::move(frame));
    }
    for (qsizetype f = 0; f < animation.frames.size(); ++f)
        for (const Branch &branch : animation.frames[f].branches)
            if (branch.frameIndex >= frameCount)
                return stream.fault(
                    QStringLiteral("frame %1 branches to frame %2 of %3").arg(f).arg(branch.frameIndex).arg(frameCount));
    return animation;
}

ErrorOr<Stream> animationStream(const compound::Document &document, const QString &name)
{
    TRY_ASSIGN(const QByteArray raw, document.stream(name));
    // version, checksum, then whether the body is compressed
    const bool compressed = raw.size() < 9 || raw.at(8) != 0;
    return decodeStream(name, raw, AnimationHeaderSize, compressed);
}

ErrorOr<Character> readCharacterFile(const compound::Document &document)
{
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
    Character character;
    QList<ListedAnimation> listed;
    TRY_ASSIGN(character.info, readCharacterStream(characterStream, listed));
    if (qint64(character.info.width) * character.info.height == 0)
        return characterStream.fault(QStringLiteral("character of %1 x %2 pixels has no area")
                                         .arg(character.info.width)
                                         .arg(character.info.height));

    character.animations.reserve(listed.size());
    for (const ListedAnimation &entry : listed) {
        if (!document.hasStream(entry.streamName))
            return error(QStringLiteral("animation \"%1\" lies in stream \"%2\", which the file does not hold")
                             .arg(entry.name, entry.streamName));
        const int index = int(character.streams.size());
        character.streams.append(entry.streamName);
        TRY_ASSIGN(const Stream stream, animationStream(document, entry.streamName));
        TRY_ASSIGN(Animation animation, readAnimation(stream, index, entry, character));
        character.animations.append(std::move(animation));
    }
    return character;
}

QString unreadable(const QString &message)
{
    return QStringLiteral("this Agent 1.5 character file cannot be read: %1").arg(withoutFormat(message));
}

} // namespace

ErrorOr<compound::Document> openContainer(QByteArray data)
{
    auto document = compound::Document::open(std::move(data), FormatName);
    if (!document)
        return error(unreadable(document.errorMessage()));
    return document;
}

ErrorOr<Character> readCharacter(const compound::Document &document)
{
    auto character = readCharacterFile(document);
    if (!character)
        return error(unreadable(character.errorMessage()));
    return character;
}

ErrorOr<QByteArray> decodeAnimationStream(const compound::Document &document, const QString &name)
{
    auto stream = animationStream(document, name);
    if (!stream)
        return error(unreadable(stream.errorMessage()));
    return std::move(stream->bytes);
}

} // namespace acs::agent15
