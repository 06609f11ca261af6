/*
 * Loads an Agent character file into memory and serves its metadata, animations, images, regions
 * and sounds. fromData routes the bytes either to parse(), for the native 2.0 layout of locators
 * and blocks, or to parseAgent15(), for the compound container. Either way it fills the shared
 * Private tables, and indexAnimations then builds the name index and sizes the cache. Parsing
 * checks every locator and frame reference up front. Pixels are decoded only when image() asks for
 * them, and the results are kept in a cache bounded by bytes and evicted least recently used
 * first; regions and sounds are rebuilt on each call. One mutex guards the cache, and decoding
 * runs outside it.
 */
#include "acs/acsfile.h"

#include "acs/acs15file.h"
#include "acs/acscompression.h"
#include "acs/acsrecords.h"
#include "acs/acsrender.h"
#include "binary/reader.h"
#include "binary/regularfile.h"
#include "compound/compounddocument.h"

#include <QHash>
#include <QtEndian>

#include <limits>
#include <mutex>
#include <vector>

// The layout follows the published character data format as checked against
// real character files from many producers. Every block is reached through a
// locator (offset, size) and parsed in a reader limited to it.

namespace acs {

namespace {

using records::checkCount;
using records::readFlag;
using records::readGuid;

// The first u32 of a native character file; the web variant's value is refused in
// refuseOtherFormats.
constexpr uint32_t Signature = 0xABCDABC3;
constexpr uint32_t WebSignature = 0xABCDABC4;
// The signature plus four locators of 8 bytes each: 4 + 4 × 8.
constexpr qsizetype HeaderSize = 36;
// Far above any real character (the largest seen is 4 MB), yet small enough
// to hold in memory.
constexpr qint64 MaxFileSize = 64 * 1024 * 1024;
// Far above any real image (the largest seen holds 600,000 pixels) yet small
// enough that a hostile size cannot exhaust memory before the decoder fails.
constexpr qint64 MaxImageBytes = 16 * 1024 * 1024;
// The default budget, in bytes, for cached decoded pixels; setImageCacheLimit changes it.
constexpr qsizetype DefaultCacheLimit = 64 * 1024 * 1024;
// The codec's densest token, a copy of 4,096 bytes, takes 31 bits: no block
// expands more than 1,058 times. Sizes beyond that are refused unallocated.
constexpr qint64 MaxExpansion = 1058;
// Four u32 header fields plus a bounding rectangle of 16 bytes; each listed rectangle adds 16
// more.
constexpr qsizetype RegionHeaderSize = 32;

// Offset and size of a block. readLocator ensures offset + size lies within the file, and
// blockReader and Private::block() slice on that basis.
struct Locator
{
    uint32_t offset = 0;
    uint32_t size = 0;
};

// An entry of the image list: an Agent 2.0 image block, or an Agent 1.5
// picture within a decoded animation stream.
struct ImageSlot
{
    Locator locator;
    uint32_t checksum = 0;
    bool present = false; // the block's first byte, its present flag
    // Set only for Agent 1.5 files, whose pixels come from a decoded animation stream instead of
    // from locator.
    std::optional<agent15::Picture> picture;
};

// An entry of the sound list: an Agent 2.0 sound block, or an Agent 1.5 sound
// within a decoded animation stream.
struct SoundSlot
{
    Locator locator;
    uint32_t checksum = 0;
    // Set only for Agent 1.5 sounds; otherwise the sound is the raw block at locator.
    std::optional<agent15::Piece> piece;
};

// Where the parts of one image lie, read from its ACSIMAGEINFO.
struct ImageLayout
{
    bool present = false;
    uint16_t width = 0;
    uint16_t height = 0;
    // False when the pixels are stored as they are; decodeImage then requires exactly stride ×
    // height bytes.
    bool compressed = true;
    QByteArrayView pixels;
    // The file position of the pixels, kept for error messages because the views carry no offset.
    qint64 pixelsOffset = 0;
    // A nonzero value means the region is stored compressed in this many bytes and expands to
    // regionSize.
    uint32_t regionCompressedSize = 0;
    uint32_t regionSize = 0;
    QByteArrayView region;
    qint64 regionOffset = 0;
};

ErrorOr<Locator> readLocator(binary::Reader &reader, qsizetype fileSize, const char *what)
{
    // Records where the locator starts so that a bad one is reported there. Example: in a
    // 1000-byte file, offset 900 with size 200 fails because 200 > 1000 - 900.
    const qint64 at = reader.fileOffset();
    Locator locator;
    TRY_ASSIGN(locator.offset, reader.u32(what));
    TRY_ASSIGN(locator.size, reader.u32(what));
    // Compared this way round so that offset + size cannot overflow.
    if (locator.offset > fileSize || locator.size > fileSize - locator.offset)
        return errorAt(QStringLiteral("%1 lies outside the file (offset %2, size %3, file size %4)")
                             .arg(QLatin1String(what))
                             .arg(locator.offset)
                             .arg(locator.size)
                             .arg(fileSize),
                         at);
    return locator;
}

binary::Reader blockReader(const QByteArray &data, Locator locator)
{
    // The reader reports positions as file offsets based at locator.offset, so its errors name
    // places in the file.
    return binary::Reader(QByteArrayView(data).sliced(locator.offset, locator.size), FormatName, locator.offset);
}

// The image list and the audio list alike: a 32-bit count, then for each
// entry where its block lies and its checksum.
template<typename Slot>
ErrorOr<void> readSlots(const QByteArray &data, Locator list, const char *entry, std::vector<Slot> &entries)
{
    const QByteArray countName = QByteArray(entry) + " count";
    const QByteArray checksumName = QByteArray(entry) + " checksum";
    binary::Reader reader = blockReader(data, list);
    TRY_ASSIGN(const uint32_t count, reader.u32(countName.constData()));
    // Each entry takes 12 bytes (offset, size, checksum), and checkCount gets that size before the
    // vector is resized to count.
    RETURN_IF_ERROR(checkCount(reader, count, 12, entry));
    entries.resize(count);
    for (Slot &slot : entries) {
        // Each entry's block is checked against the whole file, not against the list block.
        TRY_ASSIGN(slot.locator, readLocator(reader, data.size(), entry));
        TRY_ASSIGN(slot.checksum, reader.u32(checksumName.constData()));
    }
    return {};
}

ErrorOr<QString> readString(binary::Reader &reader, const char *what)
{
    return records::readString(reader, what, records::TextEnd::Zero);
}

ErrorOr<QList<LocalizedInfo>> readLocalized(binary::Reader &reader)
{
    TRY_ASSIGN(const uint16_t count, reader.u16("localized info count"));
    RETURN_IF_ERROR(checkCount(reader, count, 14, "localized info"));
    QList<LocalizedInfo> list;
    list.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        LocalizedInfo entry;
        TRY_ASSIGN(entry.languageId, reader.u16("language ID"));
        TRY_ASSIGN(entry.name, readString(reader, "character name"));
        TRY_ASSIGN(entry.description, readString(reader, "character description"));
        TRY_ASSIGN(entry.extraData, readString(reader, "character extra data"));
        list.append(std::move(entry));
    }
    return list;
}

// Minor version precedes major, and only major 2 is accepted. The localized names lie in a
// separate block whose locator follows the version; they are read after the body.
ErrorOr<CharacterInfo> readCharacterInfo(const QByteArray &data, Locator locator)
{
    binary::Reader reader = blockReader(data, locator);
    CharacterInfo info;
    TRY_ASSIGN(info.minorVersion, reader.u16("character version"));
    TRY_ASSIGN(info.majorVersion, reader.u16("character version"));
    if (info.majorVersion != 2)
        return reader.error(QStringLiteral("character version %1.%2 is not 2.x")
                                .arg(info.majorVersion)
                                .arg(info.minorVersion));
    TRY_ASSIGN(const Locator localizedLocator, readLocator(reader, data.size(), "localized info"));
    TRY_ASSIGN(info.guid, readGuid(reader, "character GUID"));
    RETURN_IF_ERROR(records::readCharacterBody(reader, records::Dialect::agent20(), info));

    binary::Reader localized = blockReader(data, localizedLocator);
    TRY_ASSIGN(info.localized, readLocalized(localized));
    return info;
}

// Reads one frame in file order: image placements of 8 bytes each, the sound, the duration, the
// exit branch, the branches, and mouth overlays of 14 fixed bytes each. An overlay's region data
// follows only when its flag is set. Indices are checked later, by checkReferences.
ErrorOr<Frame> readFrame(binary::Reader &reader)
{
    Frame frame;
    TRY_ASSIGN(const uint16_t imageCount, reader.u16("frame image count"));
    RETURN_IF_ERROR(checkCount(reader, imageCount, 8, "frame image"));
    frame.images.reserve(imageCount);
    for (uint16_t i = 0; i < imageCount; ++i) {
        FrameImage image;
        TRY_ASSIGN(image.imageIndex, reader.u32("frame image index"));
        TRY_ASSIGN(image.x, reader.i16("frame image x"));
        TRY_ASSIGN(image.y, reader.i16("frame image y"));
        frame.images.append(image);
    }
    TRY_ASSIGN(frame.soundIndex, reader.u16("frame sound index"));
    TRY_ASSIGN(frame.duration, reader.u16("frame duration"));
    TRY_ASSIGN(frame.exitFrame, reader.i16("frame exit branch"));
    TRY_ASSIGN(frame.branches, records::readBranches(reader));
    TRY_ASSIGN(const uint8_t overlayCount, reader.u8("mouth overlay count"));
    RETURN_IF_ERROR(checkCount(reader, overlayCount, 14, "mouth overlay"));
    for (uint8_t i = 0; i < overlayCount; ++i) {
        MouthOverlay overlay;
        const qint64 at = reader.fileOffset();
        TRY_ASSIGN(const uint8_t shape, reader.u8("mouth shape"));
        // Bytes outside the MouthShape range are refused before the cast.
        if (shape >= MouthShapeCount)
            return errorAt(QStringLiteral("mouth shape %1 is not one of 0 to 6").arg(shape), at);
        overlay.shape = MouthShape(shape);
        TRY_ASSIGN(overlay.replacesTopImage, readFlag(reader, "mouth overlay replace flag"));
        TRY_ASSIGN(overlay.imageIndex, reader.u16("mouth overlay image index"));
        TRY_ASSIGN(overlay.reserved, reader.u8("mouth overlay reserved byte"));
        TRY_ASSIGN(const bool hasRegion, readFlag(reader, "mouth overlay region flag"));
        TRY_ASSIGN(overlay.x, reader.i16("mouth overlay x"));
        TRY_ASSIGN(overlay.y, reader.i16("mouth overlay y"));
        TRY_ASSIGN(overlay.pointX, reader.u16("mouth overlay point"));
        TRY_ASSIGN(overlay.pointY, reader.u16("mouth overlay point"));
        if (hasRegion) {
            TRY_ASSIGN(overlay.regionData, records::readDataBlock(reader, "mouth overlay region"));
        }
        frame.overlays.append(std::move(overlay));
    }
    return frame;
}

ErrorOr<Animation> readAnimation(const QByteArray &data, const QString &listedName, Locator locator)
{
    binary::Reader reader = blockReader(data, locator);
    Animation animation;
    // The name from the animation list, not the one stored in the block, is the one used for
    // lookup; the stored one is kept in storedName.
    animation.name = listedName;
    TRY_ASSIGN(animation.storedName, readString(reader, "animation name"));
    const qint64 at = reader.fileOffset();
    TRY_ASSIGN(const uint8_t transition, reader.u8("transition type"));
    // Values above TransitionType::None have no enumerator, so they are refused before the cast.
    if (transition > uint8_t(TransitionType::None))
        return errorAt(QStringLiteral("animation \"%1\" has transition type %2, not 0, 1 or 2")
                             .arg(listedName)
                             .arg(transition),
                         at);
    animation.transition = TransitionType(transition);
    TRY_ASSIGN(animation.returnAnimation, readString(reader, "return animation name"));
    TRY_ASSIGN(const uint16_t frameCount, reader.u16("frame count"));
    RETURN_IF_ERROR(checkCount(reader, frameCount, 12, "frame"));
    animation.frames.reserve(frameCount);
    for (uint16_t i = 0; i < frameCount; ++i) {
        TRY_ASSIGN(Frame frame, readFrame(reader));
        animation.frames.append(std::move(frame));
    }
    return animation;
}

// Frames refer to images, sounds and other frames by index; check them all
// once so that no later use can go out of range.
ErrorOr<void> checkReferences(const Animation &animation, Locator locator, int imageCount, int soundCount)
{
    // Errors point at the animation's block, because frames carry no offsets of their own.
    auto failure = [&](int frame, const QString &what) {
        return errorAt(QStringLiteral("animation \"%1\" frame %2 %3").arg(animation.name).arg(frame).arg(what),
                         locator.offset);
    };
    const int frameCount = int(animation.frames.size());
    for (int f = 0; f < frameCount; ++f) {
        const Frame &frame = animation.frames[f];
        // Image indices are compared as unsigned against imageCount. Sound indices are checked
        // only when the frame has a sound.
        for (const FrameImage &image : frame.images)
            if (image.imageIndex >= uint32_t(imageCount))
                return failure(f, QStringLiteral("refers to image %1 of %2").arg(image.imageIndex).arg(imageCount));
        for (const MouthOverlay &overlay : frame.overlays)
            if (overlay.imageIndex >= imageCount)
                return failure(f, QStringLiteral("has a mouth overlay of image %1 of %2")
                                      .arg(overlay.imageIndex)
                                      .arg(imageCount));
        if (frame.hasSound() && frame.soundIndex >= soundCount)
            return failure(f, QStringLiteral("refers to sound %1 of %2").arg(frame.soundIndex).arg(soundCount));
        if (frame.exitFrame >= frameCount)
            return failure(f, QStringLiteral("exits to frame %1 of %2").arg(frame.exitFrame).arg(frameCount));
        for (const Branch &branch : frame.branches)
            if (branch.frameIndex >= frameCount)
                return failure(f, QStringLiteral("branches to frame %1 of %2").arg(branch.frameIndex).arg(frameCount));
    }
    return {};
}

// 'block' holds the image's block of the file, which starts at 'blockOffset';
// the layout's views point into it.
ErrorOr<ImageLayout> readImageLayout(QByteArrayView block, qint64 blockOffset)
{
    binary::Reader reader(block, FormatName, blockOffset);
    ImageLayout layout;
    const qint64 at = reader.fileOffset();
    TRY_ASSIGN(const uint8_t present, reader.u8("image present flag"));
    if (present == 0)
        return layout; // an empty slot; anything after the flag means nothing
    if (present != 1)
        return errorAt(QStringLiteral("image present flag is %1, not 0 or 1").arg(present), at);
    layout.present = true;
    TRY_ASSIGN(layout.width, reader.u16("image width"));
    TRY_ASSIGN(layout.height, reader.u16("image height"));
    TRY_ASSIGN(layout.compressed, readFlag(reader, "image compression flag"));
    TRY_ASSIGN(const uint32_t pixelSize, reader.u32("image data size"));
    // Taken before the bytes are read, so that decode errors can name where the pixels start.
    layout.pixelsOffset = reader.fileOffset();
    TRY_ASSIGN(layout.pixels, reader.bytes(pixelSize, "image data"));
    TRY_ASSIGN(layout.regionCompressedSize, reader.u32("region compressed size"));
    TRY_ASSIGN(layout.regionSize, reader.u32("region size"));
    layout.regionOffset = reader.fileOffset();
    // The region occupies its compressed size when it has one, and its raw size otherwise.
    const uint32_t regionBytes = layout.regionCompressedSize != 0 ? layout.regionCompressedSize : layout.regionSize;
    TRY_ASSIGN(layout.region, reader.bytes(regionBytes, "region data"));
    return layout;
}

// An absent slot gives an empty Image. Sizes are checked before any allocation; for example, 100
// compressed bytes expand to at most 105,800, so an image that needs 200,000 bytes is refused
// unallocated.
ErrorOr<Image> decodeImage(const ImageLayout &layout, qint64 blockOffset)
{
    Image image;
    if (!layout.present)
        return image;
    image.width = layout.width;
    image.height = layout.height;
    // Counted with the row stride from Image::strideFor, not with the bare width.
    const qint64 expected = qint64(Image::strideFor(layout.width)) * layout.height;
    if (expected > MaxImageBytes)
        return errorAt(QStringLiteral("image of %1 x %2 pixels is too large").arg(layout.width).arg(layout.height),
                         blockOffset);
    if (!layout.compressed) {
        // Stored pixels must match the expected size exactly; there is no trimming or padding.
        if (layout.pixels.size() != expected)
            return errorAt(QStringLiteral("uncompressed image holds %1 bytes where %2 were expected")
                                 .arg(layout.pixels.size())
                                 .arg(expected),
                             layout.pixelsOffset);
        image.pixels = layout.pixels.toByteArray();
        return image;
    }
    if (expected > qint64(layout.pixels.size()) * MaxExpansion)
        return errorAt(QStringLiteral("image of %1 x %2 pixels cannot come from %3 compressed bytes")
                             .arg(layout.width)
                             .arg(layout.height)
                             .arg(layout.pixels.size()),
                         layout.pixelsOffset);
    image.pixels = QByteArray(expected, Qt::Uninitialized);
    RETURN_IF_ERROR(decompressInto(layout.pixels, image.pixels.data(), expected, layout.pixelsOffset));
    return image;
}

// regionSize is bounded before anything is decoded: at least the header, at most the header plus
// one 16-byte rectangle per pixel (one, for an image of zero area), and never more than 4 ×
// MaxImageBytes. A 10 × 10 image allows at most 32 + 16 × 100 = 1632 bytes.
ErrorOr<Region> decodeRegion(const ImageLayout &layout)
{
    if (!layout.present)
        return Region();
    const qint64 at = layout.regionOffset;
    if (layout.regionSize < RegionHeaderSize)
        return errorAt(QStringLiteral("region of %1 bytes is shorter than its header").arg(layout.regionSize), at);
    // Every rectangle covers at least one pixel of the image.
    const qint64 maxRegionSize = RegionHeaderSize + 16 * std::max<qint64>(1, qint64(layout.width) * layout.height);
    if (layout.regionSize > std::min(maxRegionSize, 4 * MaxImageBytes))
        return errorAt(QStringLiteral("region of %1 bytes is too large for a %2 x %3 image")
                             .arg(layout.regionSize)
                             .arg(layout.width)
                             .arg(layout.height),
                         at);
    QByteArray bytes;
    if (layout.regionCompressedSize != 0) {
        // The same expansion bound as for pixels, so an impossible size is refused before
        // decompress allocates it.
        if (qint64(layout.regionSize) > qint64(layout.region.size()) * MaxExpansion)
            return errorAt(QStringLiteral("region of %1 bytes cannot come from %2 compressed bytes")
                                 .arg(layout.regionSize)
                                 .arg(layout.region.size()),
                             at);
        TRY_ASSIGN(bytes, decompress(layout.region, layout.regionSize, at));
    } else {
        bytes = layout.region.toByteArray();
    }
    return parseRegionData(bytes, at);
}

} // namespace

// CharacterFile holds this through a shared_ptr, so copies of a CharacterFile share the bytes, the
// parsed tables and the cache.
struct CharacterFile::Private
{
    // The whole file, read once: what the character shows and plays comes
    // from these bytes, so a file changed or removed while the character is
    // in use changes nothing. Its pictures and sounds are decoded from them
    // when they are needed.
    QByteArray data;
    // An Agent 1.5 file's container, over 'data', and the names of its
    // animation streams.
    std::optional<compound::Document> document;
    QStringList streams;
    CharacterInfo info;
    QList<Animation> animations;
    QHash<QString, int> animationsByName; // keys case-folded
    // One slot per image number. An Agent 2.0 slot holds a locator into data; an Agent 1.5 slot
    // holds a picture within a stream.
    std::vector<ImageSlot> images;
    std::vector<SoundSlot> sounds;

    // Guards cache, lastUse, useCounter, cacheBytes, cacheLimit and the decoded stream. Decoding
    // itself runs without holding it.
    mutable std::mutex cacheMutex;
    // One entry per image, empty until decoded. indexAnimations sizes it, so it exists only once
    // parsing has finished.
    mutable std::vector<std::shared_ptr<const Image>> cache;
    // The value of useCounter at each image's last access; the smallest one is evicted first.
    mutable std::vector<uint64_t> lastUse;
    mutable uint64_t useCounter = 0;
    // The sum of the pixel bytes of the cached images; only pixels are counted.
    mutable qsizetype cacheBytes = 0;
    qsizetype cacheLimit = DefaultCacheLimit;
    // The Agent 1.5 animation stream decoded last: an animation's frames,
    // sounds and mouths all come from one stream, which is decoded once for
    // them all rather than once a picture.
    mutable int decodedStreamIndex = -1;
    mutable QByteArray decodedStream;

    ErrorOr<void> parse();
    ErrorOr<void> parseAgent15();
    void indexAnimations();
    // Slices without a check, relying on locators that readLocator has already validated.
    QByteArrayView block(Locator locator) const { return QByteArrayView(data).sliced(locator.offset, locator.size); }
    ErrorOr<QByteArray> streamBytes(int stream) const;
    ErrorOr<QByteArray> piece(const agent15::Piece &piece) const;
    ErrorOr<Image> decodeImage(int index) const;
    ErrorOr<Region> decodeRegion(int index) const;
    ErrorOr<QByteArray> soundBytes(int index) const;
    void trimCache() const;
};

namespace {

ErrorOr<void> refuseOtherFormats(const QByteArray &data)
{
    // Inputs under 4 bytes skip the signature test and fail the header-size test below.
    if (data.size() >= 4) {
        binary::Reader reader(data, FormatName);
        TRY_ASSIGN(const uint32_t signature, reader.u32());
        if (signature == WebSignature)
            return errorAt(QStringLiteral("this is an Agent 2.0 web character file (.acf), which is not "
                                            "supported; only Agent 2.0 and 1.5 character files (.acs) can be read"),
                             0);
        // An animation file of the web format starts with the version 2.1.
        if (signature == 0x00020001)
            return errorAt(QStringLiteral("this looks like an Agent 2.0 web animation file (.aca), which is "
                                            "not supported; only Agent 2.0 and 1.5 character files (.acs) can be read"),
                             0);
        if (signature != Signature)
            return errorAt(QStringLiteral("not an Agent character file (signature %1)")
                                 .arg(QString::number(signature, 16).toUpper().rightJustified(8, QLatin1Char('0'))),
                             0);
    }
    if (data.size() < HeaderSize)
        return errorAt(QStringLiteral("file of %1 bytes is shorter than the header").arg(data.size()), 0);
    return {};
}

} // namespace

// Checks the one-entry stream cache under the lock, then decodes without it. Two threads asking
// for the same uncached stream may both decode it, and the last to finish is the one kept.
ErrorOr<QByteArray> CharacterFile::Private::streamBytes(int stream) const
{
    {
        std::lock_guard lock(cacheMutex);
        if (decodedStreamIndex == stream)
            return decodedStream;
    }
    TRY_ASSIGN(QByteArray bytes, agent15::decodeAnimationStream(*document, streams[stream]));
    std::lock_guard lock(cacheMutex);
    decodedStreamIndex = stream;
    decodedStream = bytes;
    return bytes;
}

ErrorOr<QByteArray> CharacterFile::Private::piece(const agent15::Piece &where) const
{
    TRY_ASSIGN(const QByteArray bytes, streamBytes(where.stream));
    // Checked when the stream was first read; a stream that now decodes
    // otherwise would be a fault of ours.
    if (where.offset > bytes.size() || where.size > bytes.size() - where.offset)
        return error(QStringLiteral("%1 no longer holds bytes %2 to %3").arg(streams[where.stream]).arg(where.offset)
                         .arg(qint64(where.offset) + where.size));
    return bytes.sliced(where.offset, where.size);
}

ErrorOr<Image> CharacterFile::Private::decodeImage(int index) const
{
    const ImageSlot &slot = images[size_t(index)];
    // Agent 2.0 images are parsed from their block on every call; image() is what caches the
    // result.
    if (!slot.picture) {
        TRY_ASSIGN(const ImageLayout layout, readImageLayout(block(slot.locator), slot.locator.offset));
        return acs::decodeImage(layout, slot.locator.offset);
    }
    Image image;
    image.width = slot.picture->width;
    image.height = slot.picture->height;
    // Agent 1.5 pixels are taken as they lie in the decoded stream, with no further decompression.
    TRY_ASSIGN(image.pixels, piece(slot.picture->pixels));
    return image;
}

ErrorOr<Region> CharacterFile::Private::decodeRegion(int index) const
{
    const ImageSlot &slot = images[size_t(index)];
    if (!slot.picture) {
        TRY_ASSIGN(const ImageLayout layout, readImageLayout(block(slot.locator), slot.locator.offset));
        return acs::decodeRegion(layout);
    }
    if (!slot.picture->region) {
        // A mouth picture: its shape is that of its pixels.
        TRY_ASSIGN(const Image image, decodeImage(index));
        return image.opaqueRegion(info.transparentIndex);
    }
    TRY_ASSIGN(const QByteArray bytes, piece(*slot.picture->region));
    // The offset reported is the piece's position within its stream.
    return parseRegionData(bytes, slot.picture->region->offset);
}

ErrorOr<QByteArray> CharacterFile::Private::soundBytes(int index) const
{
    const SoundSlot &slot = sounds[size_t(index)];
    if (slot.piece)
        return piece(*slot.piece);
    // An Agent 2.0 sound is the whole block; sound() trims it to its RIFF chunk.
    return block(slot.locator).toByteArray();
}

// Every Agent 1.5 picture is marked present. Images and sounds refer to pieces of animation
// streams that are decoded on demand.
ErrorOr<void> CharacterFile::Private::parseAgent15()
{
    TRY_ASSIGN(document, agent15::openContainer(data));
    TRY_ASSIGN(agent15::Character character, agent15::readCharacter(*document));
    info = std::move(character.info);
    animations = std::move(character.animations);
    streams = std::move(character.streams);
    images.resize(character.pictures.size());
    for (size_t i = 0; i < images.size(); ++i) {
        images[i].present = true;
        images[i].picture = character.pictures[i];
    }
    sounds.resize(character.sounds.size());
    for (size_t i = 0; i < sounds.size(); ++i)
        sounds[i].piece = character.sounds[i];
    indexAnimations();
    return {};
}

// QHash::insert replaces, so among animations whose names fold alike, the last one wins. The cache
// vectors are sized here, after images has been filled, because image() indexes them without a
// size check.
void CharacterFile::Private::indexAnimations()
{
    for (int i = 0; i < animations.size(); ++i)
        animationsByName.insert(animations[i].name.toCaseFolded(), i);
    cache.resize(images.size());
    lastUse.resize(images.size());
}

ErrorOr<void> CharacterFile::Private::parse()
{
    RETURN_IF_ERROR(refuseOtherFormats(data));
    const qsizetype fileSize = data.size();
    // Locators are 32-bit and could not address more. open() caps files at MaxFileSize, but
    // fromData accepts any size, hence the check here.
    if (fileSize > qsizetype(0xFFFFFFFFu))
        return errorAt(QStringLiteral("file is larger than 4 GiB"), 0);
    binary::Reader header(QByteArrayView(data).first(HeaderSize), FormatName);
    // Skips the signature, which refuseOtherFormats has already checked.
    RETURN_IF_ERROR(header.u32());
    TRY_ASSIGN(const Locator characterLocator, readLocator(header, fileSize, "character info"));
    TRY_ASSIGN(const Locator animationLocator, readLocator(header, fileSize, "animation list"));
    TRY_ASSIGN(const Locator imageLocator, readLocator(header, fileSize, "image list"));
    TRY_ASSIGN(const Locator soundLocator, readLocator(header, fileSize, "audio list"));

    TRY_ASSIGN(info, readCharacterInfo(data, characterLocator));

    // Images and sounds are read before the animations, because checkReferences needs their
    // counts.
    RETURN_IF_ERROR(readSlots(data, imageLocator, "image", images));
    for (ImageSlot &slot : images)
        slot.present = slot.locator.size > 0 && data.at(slot.locator.offset) != 0;
    RETURN_IF_ERROR(readSlots(data, soundLocator, "audio", sounds));
    // Image indices become int, and a frame's sound index is 16-bit, so no more than 65,536 sounds
    // can be referred to.
    if (images.size() > size_t(std::numeric_limits<int>::max()) || sounds.size() > 0xFFFF + size_t(1))
        return errorAt(QStringLiteral("too many images or sounds"), imageLocator.offset);

    binary::Reader animationList = blockReader(data, animationLocator);
    TRY_ASSIGN(const uint32_t animationCount, animationList.u32("animation count"));
    RETURN_IF_ERROR(checkCount(animationList, animationCount, 12, "animation"));
    animations.reserve(animationCount);
    for (uint32_t i = 0; i < animationCount; ++i) {
        TRY_ASSIGN(const QString name, readString(animationList, "animation name"));
        TRY_ASSIGN(const Locator locator, readLocator(animationList, fileSize, "animation"));
        TRY_ASSIGN(Animation animation, readAnimation(data, name, locator));
        // Each animation is checked as it is read, so later rendering can index without bounds
        // checks.
        RETURN_IF_ERROR(checkReferences(animation, locator, int(images.size()), int(sounds.size())));
        animations.append(std::move(animation));
    }
    indexAnimations();
    return {};
}

// The caller must hold cacheMutex. Evicts the least recently used image, found by a linear scan,
// until cacheBytes fits cacheLimit or nothing is left cached. The image just added may itself be
// evicted if it alone exceeds the limit; image() has already taken its own pointer, so only the
// cache's reference is dropped.
void CharacterFile::Private::trimCache() const
{
    while (cacheBytes > cacheLimit) {
        size_t oldest = cache.size();
        for (size_t i = 0; i < cache.size(); ++i)
            if (cache[i] && (oldest == cache.size() || lastUse[i] < lastUse[oldest]))
                oldest = i;
        if (oldest == cache.size())
            return;
        cacheBytes -= cache[oldest]->pixels.size();
        cache[oldest].reset();
    }
}

CharacterFile::CharacterFile(std::shared_ptr<Private> d) : d(std::move(d)) {}

namespace {

// What a character file may be: a regular file of at most MaxFileSize bytes.
const binary::FileKind &characterFileKind()
{
    // Built once and shared by every call.
    static const binary::FileKind kind{QStringLiteral("character file"), MaxFileSize};
    return kind;
}

} // namespace

ErrorOr<CharacterFile> CharacterFile::open(const QString &path)
{
    TRY_ASSIGN(QByteArray data, binary::readRegularFile(path, characterFileKind()));
    return fromData(std::move(data));
}

ErrorOr<CharacterFile> CharacterFile::fromData(QByteArray data)
{
    auto d = std::make_shared<Private>();
    d->data = std::move(data);
    // A compound-document signature in the first 8 bytes selects the Agent 1.5 parser. Anything
    // else goes to parse(), which names the other formats it recognizes.
    if (d->data.startsWith(QByteArrayView(compound::Document::Signature, 8))) {
        RETURN_IF_ERROR(d->parseAgent15());
    } else {
        RETURN_IF_ERROR(d->parse());
    }
    return CharacterFile(std::move(d));
}

qsizetype CharacterFile::fileSize() const
{
    return d->data.size();
}

const CharacterInfo &CharacterFile::info() const
{
    return d->info;
}

const QList<Animation> &CharacterFile::animations() const
{
    return d->animations;
}

int CharacterFile::animationIndex(const QString &name) const
{
    // The name is case-folded as the keys are, so lookup ignores case; the result is -1 when no
    // animation matches.
    return d->animationsByName.value(name.toCaseFolded(), -1);
}

const Animation *CharacterFile::animation(const QString &name) const
{
    const int index = animationIndex(name);
    // The pointer stays valid only while a CharacterFile sharing this Private exists.
    return index < 0 ? nullptr : &d->animations[index];
}

int CharacterFile::imageCount() const
{
    return int(d->images.size());
}

bool CharacterFile::hasImage(int index) const
{
    if (index < 0 || index >= imageCount())
        return false;
    return d->images[size_t(index)].present;
}

// Checks the cache under the lock, decodes outside it, then locks again to store the result. If
// another thread stored the same image in the meantime, that copy is kept and returned and this
// one is dropped, so cacheBytes counts each image once.
ErrorOr<std::shared_ptr<const Image>> CharacterFile::image(int index) const
{
    if (index < 0 || index >= imageCount())
        return error(QStringLiteral("image %1 does not exist (%2 images)").arg(index).arg(imageCount()));
    {
        std::lock_guard lock(d->cacheMutex);
        if (const auto &cached = d->cache[size_t(index)]) {
            d->lastUse[size_t(index)] = ++d->useCounter;
            return cached;
        }
    }
    TRY_ASSIGN(Image image, d->decodeImage(index));
    auto decoded = std::make_shared<const Image>(std::move(image));
    std::lock_guard lock(d->cacheMutex);
    auto &slot = d->cache[size_t(index)];
    if (!slot) {
        slot = decoded;
        d->cacheBytes += decoded->pixels.size();
    }
    d->lastUse[size_t(index)] = ++d->useCounter;
    // Taken before trimming, so the caller gets the image even if trimming evicts it at once.
    std::shared_ptr<const Image> result = slot;
    d->trimCache();
    return result;
}

ErrorOr<Region> CharacterFile::region(int index) const
{
    if (index < 0 || index >= imageCount())
        return error(QStringLiteral("image %1 does not exist (%2 images)").arg(index).arg(imageCount()));
    // Regions are not cached; each call parses them again.
    return d->decodeRegion(index);
}

uint32_t CharacterFile::imageChecksum(int index) const
{
    // Out-of-range indices give 0, the same as a stored checksum of 0.
    return index >= 0 && index < imageCount() ? d->images[size_t(index)].checksum : 0;
}

int CharacterFile::soundCount() const
{
    return int(d->sounds.size());
}

ErrorOr<QByteArray> CharacterFile::sound(int index) const
{
    if (index < 0 || index >= soundCount())
        return error(QStringLiteral("sound %1 does not exist (%2 sounds)").arg(index).arg(soundCount()));
    // A RIFF size counts the bytes after the 8-byte header. For a 1000-byte block, 992 bytes
    // follow it: a size of 993 returns the whole block, 991 returns the first 999 bytes, and 994
    // fails.
    TRY_ASSIGN(const QByteArray block, d->soundBytes(index));
    auto failure = [&](const QString &what) {
        // Agent 1.5 pieces have no file offset, so their errors carry none.
        return d->sounds[size_t(index)].piece ? error(what) : errorAt(what, d->sounds[size_t(index)].locator.offset);
    };
    binary::Reader reader(block, FormatName);
    const auto magic = reader.bytes(4, "sound header");
    const auto riffSize = reader.u32("sound header");
    // A block too short for the 8-byte header is reported as not RIFF as well.
    if (!magic || !riffSize || *magic != "RIFF")
        return failure(QStringLiteral("sound %1 is not a RIFF file").arg(index));
    // Some files pad the block past the RIFF chunk; the chunk is the sound.
    // Others count the pad byte after an odd-sized last chunk in the RIFF
    // size but do not store it; the sound is whole without it.
    if (qint64(*riffSize) == reader.remaining() + 1)
        return block;
    if (qint64(*riffSize) > reader.remaining())
        return failure(QStringLiteral("sound %1 is shorter than its RIFF size of %2 bytes").arg(index).arg(*riffSize));
    return block.first(8 + qsizetype(*riffSize));
}

uint32_t CharacterFile::soundChecksum(int index) const
{
    return index >= 0 && index < soundCount() ? d->sounds[size_t(index)].checksum : 0;
}

ErrorOr<QImage> CharacterFile::renderFrame(const Animation &animation, int frameIndex,
                                           std::optional<MouthShape> mouth) const
{
    if (frameIndex < 0 || frameIndex >= animation.frames.size())
        return error(QStringLiteral("animation \"%1\" has no frame %2").arg(animation.name).arg(frameIndex));
    // Images fetched while rendering go through image(), so they use and fill the cache.
    const ImageProvider provider = [this](uint32_t index) { return image(int(index)); };
    return acs::renderFrame(d->info, animation.frames[frameIndex], provider, mouth);
}

ErrorOr<QImage> CharacterFile::renderFrame(int animationIndex, int frameIndex, std::optional<MouthShape> mouth) const
{
    if (animationIndex < 0 || animationIndex >= d->animations.size())
        return error(QStringLiteral("animation %1 does not exist").arg(animationIndex));
    return renderFrame(d->animations[animationIndex], frameIndex, mouth);
}

ErrorOr<QImage> CharacterFile::trayIcon() const
{
    // A character without a tray icon gives a null QImage, not an error.
    if (!d->info.trayIcon)
        return QImage();
    return renderTrayIcon(*d->info.trayIcon);
}

// Decodes every present image and region directly, bypassing the cache. Absent images carry only
// their checksum.
ErrorOr<CharacterData> CharacterFile::toData() const
{
    CharacterData data;
    data.info = d->info;
    data.animations = d->animations;
    data.images.reserve(imageCount());
    for (int i = 0; i < imageCount(); ++i) {
        ImageEntry entry;
        entry.checksum = imageChecksum(i);
        if (hasImage(i)) {
            TRY_ASSIGN(entry.image, d->decodeImage(i));
            TRY_ASSIGN(entry.region, d->decodeRegion(i));
        }
        data.images.append(std::move(entry));
    }
    data.sounds.reserve(soundCount());
    for (int i = 0; i < soundCount(); ++i) {
        TRY_ASSIGN(QByteArray bytes, d->soundBytes(i));
        data.sounds.append({std::move(bytes), soundChecksum(i)});
    }
    return data;
}

// Trims at once; a limit of 0 evicts every cached image that holds pixels.
void CharacterFile::setImageCacheLimit(qsizetype bytes)
{
    std::lock_guard lock(d->cacheMutex);
    d->cacheLimit = bytes;
    d->trimCache();
}


qsizetype CharacterFile::imageCacheBytes() const
{
    std::lock_guard lock(d->cacheMutex);
    return d->cacheBytes;
}

// The decoded Agent 1.5 stream is dropped as well. lastUse and useCounter are kept, since eviction
// only compares their order.
void CharacterFile::clearImageCache()
{
    std::lock_guard lock(d->cacheMutex);
    for (auto &entry : d->cache)
        entry.reset();
    d->cacheBytes = 0;
    d->decodedStreamIndex = -1;
    d->decodedStream = QByteArray();
}

// Parses an uncompressed region: four u32 header fields, a bounding rectangle, then exactly count
// rectangles of four i32 values, 16 bytes each, with nothing after them. Errors use 'format' and
// report 'at'.
ErrorOr<Region> parseRegionData(QByteArrayView bytes, qint64 at, QLatin1StringView format)
{
    // Offsets in the decoded region mean nothing in the file; report the block.
    binary::Reader reader(bytes, format, 0);
    auto failure = [&](const QString &what) { return Error::at(QString(format), what, at); };
    TRY_ASSIGN(const uint32_t headerSize, reader.u32());
    TRY_ASSIGN(const uint32_t type, reader.u32());
    TRY_ASSIGN(const uint32_t count, reader.u32());
    RETURN_IF_ERROR(reader.u32()); // the rectangle buffer size, unreliable in real files
    if (headerSize != RegionHeaderSize || type != 1)
        return failure(QStringLiteral("region header is not a list of rectangles"));
    // Three rectangles need exactly 32 + 48 = 80 bytes; the 64-bit product keeps count × 16 from
    // overflowing.
    if (qint64(count) * 16 + RegionHeaderSize != bytes.size())
        return failure(QStringLiteral("region of %1 rectangles does not fill its %2 bytes").arg(count).arg(bytes.size()));
    Region region;
    auto readRect = [&]() -> ErrorOr<QRect> {
        TRY_ASSIGN(const int32_t left, reader.i32());
        TRY_ASSIGN(const int32_t top, reader.i32());
        TRY_ASSIGN(const int32_t right, reader.i32());
        TRY_ASSIGN(const int32_t bottom, reader.i32());
        // Exclusive right and bottom; keep the arithmetic in range.
        // Regions lie within their image; far-off coordinates would overflow
        // once placed in the frame.
        constexpr int32_t Limit = 1 << 20;
        if (right < left || bottom < top || left < -Limit || top < -Limit || right > Limit || bottom > Limit)
            return failure(QStringLiteral("region holds an inverted or far-off rectangle"));
        // Right and bottom are exclusive, hence the -1 for QRect's inclusive corners; right equal
        // to left gives an empty rectangle.
        return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    };
    // The bounding rectangle, read as part of the 32-byte header.
    TRY_ASSIGN(region.bound, readRect());
    region.rects.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        TRY_ASSIGN(const QRect rect, readRect());
        region.rects.append(rect);
    }
    return region;
}

} // namespace acs
