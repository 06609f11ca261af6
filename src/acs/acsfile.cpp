#include "acs/acsfile.h"

#include "acs/acs15file.h"
#include "acs/acscompression.h"
#include "acs/acsrecords.h"
#include "acs/acsrender.h"
#include "acs/acswriter.h"
#include "binary/reader.h"
#include "binary/regularfile.h"
#include "compound/compounddocument.h"

#include <QFile>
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
using records::readColorRef;
using records::readFlag;
using records::readGuid;

constexpr uint32_t Signature = 0xABCDABC3;
constexpr uint32_t WebSignature = 0xABCDABC4;
constexpr qsizetype HeaderSize = 36;
// Real characters run to a few megabytes; a
// file far beyond that is refused before it is read.
constexpr qint64 MaxCharacterFileBytes = 64 * 1024 * 1024;
// Far above any real image (the largest seen holds 600,000 pixels) yet small
// enough that a hostile size cannot exhaust memory before the decoder fails.
constexpr qint64 MaxImageBytes = 16 * 1024 * 1024;
constexpr qsizetype DefaultCacheLimit = 64 * 1024 * 1024;
// The codec's densest token, a copy of 4,096 bytes, takes 31 bits: no block
// expands more than 1,058 times. Sizes beyond that are refused unallocated.
constexpr qint64 MaxExpansion = 1058;
constexpr qsizetype RegionHeaderSize = 32;

struct Locator
{
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct ImageSlot
{
    Locator locator;
    uint32_t checksum = 0;
    bool present = false; // the block's first byte, its present flag
};

struct SoundSlot
{
    Locator locator;
    uint32_t checksum = 0;
};

// Where the parts of one image lie, read from its ACSIMAGEINFO.
struct ImageLayout
{
    bool present = false;
    uint16_t width = 0;
    uint16_t height = 0;
    bool compressed = true;
    QByteArrayView pixels;
    qint64 pixelsOffset = 0;
    uint32_t regionCompressedSize = 0;
    uint32_t regionSize = 0;
    QByteArrayView region;
    qint64 regionOffset = 0;
};

ErrorOr<Locator> readLocator(binary::Reader &reader, qsizetype fileSize, const char *what)
{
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
    return binary::Reader(QByteArrayView(data).sliced(locator.offset, locator.size), FormatName, locator.offset);
}

ErrorOr<QString> readString(binary::Reader &reader, const char *what)
{
    return records::readString(reader, what, records::TextEnd::Zero);
}

// The engine, mode, speed and pitch, then, when its flag says so, the language block.
ErrorOr<VoiceInfo> readVoice(binary::Reader &reader)
{
    TRY_ASSIGN(VoiceInfo voice, records::readVoiceStart(reader));
    TRY_ASSIGN(voice.hasExtraData, readFlag(reader, "voice extra data flag"));
    if (voice.hasExtraData) {
        TRY_ASSIGN(voice.languageId, reader.u16("voice language"));
        TRY_ASSIGN(voice.dialect, readString(reader, "voice dialect"));
        TRY_ASSIGN(voice.gender, reader.u16("voice gender"));
        TRY_ASSIGN(voice.age, reader.u16("voice age"));
        TRY_ASSIGN(voice.style, readString(reader, "voice style"));
    }
    return voice;
}

ErrorOr<QByteArray> readDataBlock(binary::Reader &reader, const char *what)
{
    TRY_ASSIGN(const uint32_t size, reader.u32(what));
    TRY_ASSIGN(const QByteArrayView bytes, reader.bytes(size, what));
    return bytes.toByteArray();
}

ErrorOr<QList<State>> readStates(binary::Reader &reader)
{
    TRY_ASSIGN(const uint16_t count, reader.u16("state count"));
    RETURN_IF_ERROR(checkCount(reader, count, 6, "state"));
    QList<State> states;
    states.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        State state;
        TRY_ASSIGN(state.name, readString(reader, "state name"));
        TRY_ASSIGN(const uint16_t names, reader.u16("state animation count"));
        RETURN_IF_ERROR(checkCount(reader, names, 4, "state animation"));
        state.animations.reserve(names);
        for (uint16_t n = 0; n < names; ++n) {
            TRY_ASSIGN(QString name, readString(reader, "state animation name"));
            state.animations.append(std::move(name));
        }
        states.append(std::move(state));
    }
    return states;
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
    TRY_ASSIGN(info.width, reader.u16("character width"));
    TRY_ASSIGN(info.height, reader.u16("character height"));
    TRY_ASSIGN(info.transparentIndex, reader.u8("transparent colour index"));
    TRY_ASSIGN(info.flags, reader.u32("character flags"));
    TRY_ASSIGN(info.animationSetMajorVersion, reader.u16("animation set version"));
    TRY_ASSIGN(info.animationSetMinorVersion, reader.u16("animation set version"));
    // The blocks depend on the "enabled" bits alone; the "disabled" bits say nothing.
    if (info.flags & Flag::VoiceEnabled) {
        TRY_ASSIGN(info.voice, readVoice(reader));
    }
    if (info.flags & Flag::BalloonEnabled) {
        TRY_ASSIGN(info.balloon, records::readBalloon(reader, records::TextEnd::Zero));
    }

    TRY_ASSIGN(info.palette, records::readPalette(reader));

    TRY_ASSIGN(const bool hasTrayIcon, readFlag(reader, "tray icon flag"));
    if (hasTrayIcon) {
        TrayIcon icon;
        TRY_ASSIGN(icon.maskDib, readDataBlock(reader, "tray icon mask"));
        TRY_ASSIGN(icon.colorDib, readDataBlock(reader, "tray icon colours"));
        info.trayIcon = std::move(icon);
    }
    TRY_ASSIGN(info.states, readStates(reader));

    binary::Reader localized = blockReader(data, localizedLocator);
    TRY_ASSIGN(info.localized, readLocalized(localized));
    return info;
}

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
    TRY_ASSIGN(const uint8_t branchCount, reader.u8("frame branch count"));
    RETURN_IF_ERROR(checkCount(reader, branchCount, 4, "frame branch"));
    for (uint8_t i = 0; i < branchCount; ++i) {
        Branch branch;
        TRY_ASSIGN(branch.frameIndex, reader.u16("branch target"));
        TRY_ASSIGN(branch.probability, reader.u16("branch probability"));
        frame.branches.append(branch);
    }
    TRY_ASSIGN(const uint8_t overlayCount, reader.u8("mouth overlay count"));
    RETURN_IF_ERROR(checkCount(reader, overlayCount, 14, "mouth overlay"));
    for (uint8_t i = 0; i < overlayCount; ++i) {
        MouthOverlay overlay;
        const qint64 at = reader.fileOffset();
        TRY_ASSIGN(const uint8_t shape, reader.u8("mouth shape"));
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
            TRY_ASSIGN(overlay.regionData, readDataBlock(reader, "mouth overlay region"));
        }
        frame.overlays.append(std::move(overlay));
    }
    return frame;
}

ErrorOr<Animation> readAnimation(const QByteArray &data, const QString &listedName, Locator locator)
{
    binary::Reader reader = blockReader(data, locator);
    Animation animation;
    animation.name = listedName;
    TRY_ASSIGN(animation.storedName, readString(reader, "animation name"));
    const qint64 at = reader.fileOffset();
    TRY_ASSIGN(const uint8_t transition, reader.u8("transition type"));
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
    auto failure = [&](int frame, const QString &what) {
        return errorAt(QStringLiteral("animation \"%1\" frame %2 %3").arg(animation.name).arg(frame).arg(what),
                         locator.offset);
    };
    const int frameCount = int(animation.frames.size());
    for (int f = 0; f < frameCount; ++f) {
        const Frame &frame = animation.frames[f];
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
    layout.pixelsOffset = reader.fileOffset();
    TRY_ASSIGN(layout.pixels, reader.bytes(pixelSize, "image data"));
    TRY_ASSIGN(layout.regionCompressedSize, reader.u32("region compressed size"));
    TRY_ASSIGN(layout.regionSize, reader.u32("region size"));
    layout.regionOffset = reader.fileOffset();
    const uint32_t regionBytes = layout.regionCompressedSize != 0 ? layout.regionCompressedSize : layout.regionSize;
    TRY_ASSIGN(layout.region, reader.bytes(regionBytes, "region data"));
    return layout;
}

ErrorOr<Image> decodeImage(const ImageLayout &layout, qint64 blockOffset)
{
    Image image;
    if (!layout.present)
        return image;
    image.width = layout.width;
    image.height = layout.height;
    const qint64 expected = qint64(Image::strideFor(layout.width)) * layout.height;
    if (expected > MaxImageBytes)
        return errorAt(QStringLiteral("image of %1 x %2 pixels is too large").arg(layout.width).arg(layout.height),
                         blockOffset);
    if (!layout.compressed) {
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

// An image's layout with the bytes of its block that the layout points into.
struct LoadedLayout
{
    QByteArray block;
    ImageLayout layout;
};

struct CharacterFile::Private
{
    // The whole file while it is parsed, and for good when it came as bytes.
    QByteArray data;
    qsizetype sourceSize = 0; // of the file read, which 'data' translates when it is an Agent 1.5 file
    // An Agent 2.0 file opened by path is read again, one image or sound at a
    // time, as they are needed: a character's pictures and sounds are most of
    // its file and most of them are seldom used.
    std::unique_ptr<QFile> source;
    mutable std::mutex sourceMutex;
    CharacterInfo info;
    QList<Animation> animations;
    QHash<QString, int> animationsByName; // keys case-folded
    std::vector<ImageSlot> images;
    std::vector<SoundSlot> sounds;

    mutable std::mutex cacheMutex;
    mutable std::vector<std::shared_ptr<const Image>> cache;
    mutable std::vector<uint64_t> lastUse;
    mutable uint64_t useCounter = 0;
    mutable qsizetype cacheBytes = 0;
    qsizetype cacheLimit = DefaultCacheLimit;

    ErrorOr<void> parse();
    ErrorOr<QByteArray> block(Locator locator, const char *what) const;
    ErrorOr<LoadedLayout> layout(int index) const
    {
        const Locator locator = images[size_t(index)].locator;
        LoadedLayout loaded;
        TRY_ASSIGN(loaded.block, block(locator, "image"));
        TRY_ASSIGN(loaded.layout, readImageLayout(loaded.block, locator.offset));
        return loaded;
    }
    void trimCache() const;
};

namespace {

ErrorOr<void> refuseOtherFormats(const QByteArray &data)
{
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

ErrorOr<QByteArray> CharacterFile::Private::block(Locator locator, const char *what) const
{
    if (!source)
        return QByteArray::fromRawData(data.constData() + locator.offset, qsizetype(locator.size));
    std::lock_guard lock(sourceMutex);
    QByteArray bytes;
    if (source->seek(locator.offset))
        bytes = source->read(qint64(locator.size));
    // Only a file changed or cut short since it was opened gets here.
    if (bytes.size() != qsizetype(locator.size))
        return errorAt(QStringLiteral("cannot read the %1 block of %2 bytes (%3); has the file changed?")
                           .arg(QLatin1String(what))
                           .arg(locator.size)
                           .arg(source->error() != QFileDevice::NoError ? source->errorString()
                                                                         : QStringLiteral("the file is shorter")),
                       locator.offset);
    return bytes;
}

ErrorOr<void> CharacterFile::Private::parse()
{
    RETURN_IF_ERROR(refuseOtherFormats(data));
    const qsizetype fileSize = data.size();
    if (fileSize > qsizetype(0xFFFFFFFFu))
        return errorAt(QStringLiteral("file is larger than 4 GiB"), 0);
    binary::Reader header(QByteArrayView(data).first(HeaderSize), FormatName);
    RETURN_IF_ERROR(header.u32());
    TRY_ASSIGN(const Locator characterLocator, readLocator(header, fileSize, "character info"));
    TRY_ASSIGN(const Locator animationLocator, readLocator(header, fileSize, "animation list"));
    TRY_ASSIGN(const Locator imageLocator, readLocator(header, fileSize, "image list"));
    TRY_ASSIGN(const Locator soundLocator, readLocator(header, fileSize, "audio list"));

    TRY_ASSIGN(info, readCharacterInfo(data, characterLocator));

    binary::Reader imageList = blockReader(data, imageLocator);
    TRY_ASSIGN(const uint32_t imageCount, imageList.u32("image count"));
    RETURN_IF_ERROR(checkCount(imageList, imageCount, 12, "image"));
    images.resize(imageCount);
    for (ImageSlot &slot : images) {
        TRY_ASSIGN(slot.locator, readLocator(imageList, fileSize, "image"));
        TRY_ASSIGN(slot.checksum, imageList.u32("image checksum"));
        slot.present = slot.locator.size > 0 && data.at(slot.locator.offset) != 0;
    }

    binary::Reader soundList = blockReader(data, soundLocator);
    TRY_ASSIGN(const uint32_t soundCount, soundList.u32("audio count"));
    RETURN_IF_ERROR(checkCount(soundList, soundCount, 12, "audio"));
    sounds.resize(soundCount);
    for (SoundSlot &slot : sounds) {
        TRY_ASSIGN(slot.locator, readLocator(soundList, fileSize, "audio"));
        TRY_ASSIGN(slot.checksum, soundList.u32("audio checksum"));
    }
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
        RETURN_IF_ERROR(checkReferences(animation, locator, int(images.size()), int(sounds.size())));
        animationsByName.insert(name.toCaseFolded(), int(animations.size()));
        animations.append(std::move(animation));
    }
    cache.resize(images.size());
    lastUse.resize(images.size());
    return {};
}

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

ErrorOr<CharacterFile> CharacterFile::open(const QString &path)
{
    TRY_ASSIGN(std::unique_ptr<QFile> file,
               binary::openRegularFile(path, {QStringLiteral("character file"), MaxCharacterFileBytes}));
    QByteArray data = file->readAll();
    if (file->error() != QFileDevice::NoError)
        return error(QStringLiteral("cannot read %1: %2").arg(path, file->errorString()));
    // An Agent 1.5 file lives on as its translation, in memory.
    if (data.startsWith(QByteArrayView(compound::Document::Signature, 8)))
        return fromData(std::move(data));
    auto d = std::make_shared<Private>();
    d->sourceSize = data.size();
    d->data = std::move(data);
    RETURN_IF_ERROR(d->parse());
    d->data = QByteArray();
    d->source = std::move(file);
    return CharacterFile(std::move(d));
}

ErrorOr<CharacterFile> CharacterFile::fromData(QByteArray data)
{
    // An Agent 1.5 file is translated once, on opening, into the layout of an
    // Agent 2.0 file, which everything else reads.
    if (data.startsWith(QByteArrayView(compound::Document::Signature, 8))) {
        const qsizetype sourceSize = data.size();
        TRY_ASSIGN(const CharacterData character, readAgent15Character(std::move(data)));
        TRY_ASSIGN(QByteArray translated, writeCharacter(character));
        TRY_ASSIGN(CharacterFile file, fromData(std::move(translated)));
        file.d->sourceSize = sourceSize;
        return file;
    }
    auto d = std::make_shared<Private>();
    d->sourceSize = data.size();
    d->data = std::move(data);
    RETURN_IF_ERROR(d->parse());
    return CharacterFile(std::move(d));
}

qsizetype CharacterFile::fileSize() const
{
    return d->sourceSize;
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
    return d->animationsByName.value(name.toCaseFolded(), -1);
}

const Animation *CharacterFile::animation(const QString &name) const
{
    const int index = animationIndex(name);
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
    TRY_ASSIGN(const LoadedLayout loaded, d->layout(index));
    TRY_ASSIGN(Image image, decodeImage(loaded.layout, d->images[size_t(index)].locator.offset));
    auto decoded = std::make_shared<const Image>(std::move(image));
    std::lock_guard lock(d->cacheMutex);
    auto &slot = d->cache[size_t(index)];
    if (!slot) {
        slot = decoded;
        d->cacheBytes += decoded->pixels.size();
    }
    d->lastUse[size_t(index)] = ++d->useCounter;
    std::shared_ptr<const Image> result = slot;
    d->trimCache();
    return result;
}

ErrorOr<Region> CharacterFile::region(int index) const
{
    if (index < 0 || index >= imageCount())
        return error(QStringLiteral("image %1 does not exist (%2 images)").arg(index).arg(imageCount()));
    TRY_ASSIGN(const LoadedLayout loaded, d->layout(index));
    return decodeRegion(loaded.layout);
}

uint32_t CharacterFile::imageChecksum(int index) const
{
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
    const Locator locator = d->sounds[size_t(index)].locator;
    TRY_ASSIGN(const QByteArray block, d->block(locator, "sound"));
    binary::Reader reader(block, FormatName, locator.offset);
    TRY_ASSIGN(const QByteArrayView magic, reader.bytes(4, "sound header"));
    TRY_ASSIGN(const uint32_t riffSize, reader.u32("sound header"));
    if (magic != "RIFF")
        return errorAt(QStringLiteral("sound %1 is not a RIFF file").arg(index), locator.offset);
    // Some files pad the block past the RIFF chunk; the chunk is the sound.
    if (qint64(riffSize) > reader.remaining())
        return errorAt(QStringLiteral("sound %1 is shorter than its RIFF size of %2 bytes").arg(index).arg(riffSize),
                         locator.offset);
    return block.first(8 + qsizetype(riffSize));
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
    const ImageProvider provider = [this](uint32_t index) { return image(int(index)); };
    return acs::renderFrame(d->info, animation.frames[frameIndex], provider, mouth);
}

ErrorOr<QImage> CharacterFile::renderFrame(int animationIndex, int frameIndex, std::optional<MouthShape> mouth) const
{
    if (animationIndex < 0 || animationIndex >= d->animations.size())
        return error(QStringLiteral("animation %1 does not exist").arg(animationIndex));
    return renderFrame(d->animations[animationIndex], frameIndex, mouth);
}

ErrorOr<QRegion> CharacterFile::frameRegion(const Animation &animation, int frameIndex,
                                            std::optional<MouthShape> mouth) const
{
    if (frameIndex < 0 || frameIndex >= animation.frames.size())
        return error(QStringLiteral("animation \"%1\" has no frame %2").arg(animation.name).arg(frameIndex));
    const auto isEmptySlot = [this](uint32_t index) { return !hasImage(int(index)); };
    const QList<FrameImage> layers = frameLayers(animation.frames[frameIndex], mouth, isEmptySlot);
    QRegion result;
    for (const FrameImage &layer : layers) {
        if (!hasImage(int(layer.imageIndex)))
            continue;
        TRY_ASSIGN(const Region shape, region(int(layer.imageIndex)));
        result += shape.toRegion().translated(layer.x, layer.y);
    }
    return result & QRegion(0, 0, d->info.width, d->info.height);
}

ErrorOr<QImage> CharacterFile::trayIcon() const
{
    if (!d->info.trayIcon)
        return QImage();
    return renderTrayIcon(*d->info.trayIcon);
}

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
            TRY_ASSIGN(const LoadedLayout loaded, d->layout(i));
            TRY_ASSIGN(entry.image, decodeImage(loaded.layout, d->images[size_t(i)].locator.offset));
            TRY_ASSIGN(entry.region, decodeRegion(loaded.layout));
        }
        data.images.append(std::move(entry));
    }
    data.sounds.reserve(soundCount());
    for (int i = 0; i < soundCount(); ++i) {
        const Locator locator = d->sounds[size_t(i)].locator;
        TRY_ASSIGN(QByteArray bytes, d->block(locator, "sound"));
        bytes.detach(); // outlives this file
        data.sounds.append({std::move(bytes), soundChecksum(i)});
    }
    return data;
}

void CharacterFile::setImageCacheLimit(qsizetype bytes)
{
    std::lock_guard lock(d->cacheMutex);
    d->cacheLimit = bytes;
    d->trimCache();
}

qsizetype CharacterFile::imageCacheLimit() const
{
    std::lock_guard lock(d->cacheMutex);
    return d->cacheLimit;
}

qsizetype CharacterFile::imageCacheBytes() const
{
    std::lock_guard lock(d->cacheMutex);
    return d->cacheBytes;
}

void CharacterFile::clearImageCache()
{
    std::lock_guard lock(d->cacheMutex);
    for (auto &entry : d->cache)
        entry.reset();
    d->cacheBytes = 0;
}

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
        return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    };
    TRY_ASSIGN(region.bound, readRect());
    region.rects.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        TRY_ASSIGN(const QRect rect, readRect());
        region.rects.append(rect);
    }
    return region;
}

ErrorOr<WaveInfo> parseWave(QByteArrayView wave)
{
    binary::Reader reader(wave, FormatName);
    auto failure = [&](const QString &what) { return errorAt(what, reader.fileOffset()); };
    TRY_ASSIGN(const QByteArrayView riff, reader.bytes(4, "RIFF header"));
    TRY_ASSIGN(const uint32_t riffSize, reader.u32("RIFF header"));
    TRY_ASSIGN(const QByteArrayView waveTag, reader.bytes(4, "RIFF header"));
    if (riff != "RIFF" || waveTag != "WAVE")
        return failure(QStringLiteral("sound is not a RIFF WAVE file"));
    if (riffSize < 4 || qint64(riffSize) - 4 > reader.remaining())
        return failure(QStringLiteral("sound's RIFF size %1 does not match its %2 bytes").arg(riffSize).arg(wave.size()));
    TRY_ASSIGN(binary::Reader chunks, reader.sub(qint64(riffSize) - 4, "RIFF body"));
    WaveInfo info;
    bool haveFormat = false;
    bool haveData = false;
    while (chunks.remaining() >= 8 && !(haveFormat && haveData)) {
        TRY_ASSIGN(const QByteArrayView id, chunks.bytes(4, "RIFF chunk"));
        TRY_ASSIGN(const uint32_t size, chunks.u32("RIFF chunk"));
        if (id == "data") {
            // Some writers leave a data size past the end; play what is there.
            info.dataOffset = chunks.position() + 12;
            info.dataSize = std::min<qint64>(size, chunks.remaining());
            haveData = true;
            RETURN_IF_ERROR(chunks.skip(info.dataSize, "sound data"));
        } else {
            TRY_ASSIGN(binary::Reader chunk, chunks.sub(size, "RIFF chunk"));
            if (id == "fmt ") {
                TRY_ASSIGN(info.formatTag, chunk.u16("sound format"));
                TRY_ASSIGN(info.channels, chunk.u16("sound channels"));
                TRY_ASSIGN(info.sampleRate, chunk.u32("sound sample rate"));
                RETURN_IF_ERROR(chunk.skip(6, "sound format"));
                TRY_ASSIGN(info.bitsPerSample, chunk.u16("sound bits per sample"));
                haveFormat = true;
            }
        }
        if (size % 2 == 1 && chunks.remaining() > 0) // chunks are word-aligned
            RETURN_IF_ERROR(chunks.skip(1));
    }
    if (!haveFormat || !haveData)
        return failure(QStringLiteral("sound lacks a format or a data chunk"));
    if (info.channels == 0 || info.sampleRate == 0)
        return failure(QStringLiteral("sound has no channels or no sample rate"));
    return info;
}

} // namespace acs
