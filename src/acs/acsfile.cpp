#include "acs/acsfile.h"

#include "acs/acsbytereader.h"
#include "acs/acscompression.h"
#include "acs/acsrender.h"

#include <QFile>
#include <QHash>

#include <limits>
#include <mutex>
#include <vector>

// The layout follows the public "MSAgent Character Data Specification" as
// checked against real character files from many producers. Every block is
// reached through a locator (offset, size) and parsed in a reader limited to it.

namespace acs {

namespace {

constexpr uint32_t kSignature = 0xABCDABC3;
constexpr uint32_t kWebSignature = 0xABCDABC4;
constexpr char kOleSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr qsizetype kHeaderSize = 36;
constexpr uint32_t kMaxPaletteEntries = 256;
// Far above any real image (the largest seen holds 600,000 pixels) yet small
// enough that a hostile size cannot exhaust memory before the decoder fails.
constexpr qint64 kMaxImageBytes = 16 * 1024 * 1024;
constexpr qsizetype kDefaultCacheLimit = 64 * 1024 * 1024;
// The codec's densest token, a copy of 4,096 bytes, takes 31 bits: no block
// expands more than 1,058 times. Sizes beyond that are refused unallocated.
constexpr qint64 kMaxExpansion = 1058;
constexpr qsizetype kRegionHeaderSize = 32;

struct Locator
{
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct ImageSlot
{
    Locator locator;
    uint32_t checksum = 0;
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

ErrorOr<Locator> readLocator(ByteReader &reader, qsizetype fileSize, const char *what)
{
    const qint64 at = reader.fileOffset();
    Locator locator;
    locator.offset = ACS_TRY(reader.u32(what));
    locator.size = ACS_TRY(reader.u32(what));
    // Compared this way round so that offset + size cannot overflow.
    if (locator.offset > fileSize || locator.size > fileSize - locator.offset)
        return Error::at(QStringLiteral("%1 lies outside the file (offset %2, size %3, file size %4)")
                             .arg(QLatin1String(what))
                             .arg(locator.offset)
                             .arg(locator.size)
                             .arg(fileSize),
                         at);
    return locator;
}

ByteReader blockReader(const QByteArray &data, Locator locator)
{
    return ByteReader(QByteArrayView(data).sliced(locator.offset, locator.size), locator.offset);
}

ErrorOr<QUuid> readGuid(ByteReader &reader, const char *what)
{
    const uint32_t d1 = ACS_TRY(reader.u32(what));
    const uint16_t d2 = ACS_TRY(reader.u16(what));
    const uint16_t d3 = ACS_TRY(reader.u16(what));
    const QByteArrayView d4 = ACS_TRY(reader.bytes(8, what));
    const auto *b = reinterpret_cast<const uchar *>(d4.data());
    return QUuid(d1, d2, d3, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}

ErrorOr<QColor> readColorRef(ByteReader &reader, const char *what)
{
    const QByteArrayView bytes = ACS_TRY(reader.bytes(4, what));
    return QColor(uint8_t(bytes[0]), uint8_t(bytes[1]), uint8_t(bytes[2]));
}

// Refuses a count whose elements, at 'minimumSize' bytes each, cannot fit in
// what is left of the block: no allocation beyond what the file can justify.
ErrorOr<void> checkCount(const ByteReader &reader, qint64 count, qint64 minimumSize, const char *what)
{
    if (count * minimumSize > reader.remaining())
        return reader.error(QStringLiteral("%1 count %2 is more than the block can hold")
                                .arg(QLatin1String(what))
                                .arg(count));
    return {};
}

ErrorOr<VoiceInfo> readVoice(ByteReader &reader)
{
    VoiceInfo voice;
    voice.engineId = ACS_TRY(readGuid(reader, "voice engine ID"));
    voice.modeId = ACS_TRY(readGuid(reader, "voice mode ID"));
    voice.speed = ACS_TRY(reader.u32("voice speed"));
    voice.pitch = ACS_TRY(reader.u16("voice pitch"));
    voice.hasExtraData = ACS_TRY(reader.u8("voice extra data flag")) != 0;
    if (voice.hasExtraData) {
        voice.languageId = ACS_TRY(reader.u16("voice language"));
        voice.dialect = ACS_TRY(reader.string("voice dialect"));
        voice.gender = ACS_TRY(reader.u16("voice gender"));
        voice.age = ACS_TRY(reader.u16("voice age"));
        voice.style = ACS_TRY(reader.string("voice style"));
    }
    return voice;
}

ErrorOr<BalloonInfo> readBalloon(ByteReader &reader)
{
    BalloonInfo balloon;
    balloon.lines = ACS_TRY(reader.u8("balloon lines"));
    balloon.charactersPerLine = ACS_TRY(reader.u8("balloon characters per line"));
    balloon.textColor = ACS_TRY(readColorRef(reader, "balloon text colour"));
    balloon.backgroundColor = ACS_TRY(readColorRef(reader, "balloon background colour"));
    balloon.borderColor = ACS_TRY(readColorRef(reader, "balloon border colour"));
    balloon.fontName = ACS_TRY(reader.string("balloon font name"));
    balloon.fontHeight = ACS_TRY(reader.i32("balloon font height"));
    balloon.fontWeight = ACS_TRY(reader.i32("balloon font weight"));
    balloon.italic = ACS_TRY(reader.u8("balloon italic flag")) != 0;
    balloon.reserved = ACS_TRY(reader.u8("balloon reserved byte"));
    return balloon;
}

ErrorOr<QByteArray> readDataBlock(ByteReader &reader, const char *what)
{
    const uint32_t size = ACS_TRY(reader.u32(what));
    const QByteArrayView bytes = ACS_TRY(reader.bytes(size, what));
    return bytes.toByteArray();
}

ErrorOr<QList<State>> readStates(ByteReader &reader)
{
    const uint16_t count = ACS_TRY(reader.u16("state count"));
    ACS_CHECK(checkCount(reader, count, 6, "state"));
    QList<State> states;
    states.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        State state;
        state.name = ACS_TRY(reader.string("state name"));
        const uint16_t names = ACS_TRY(reader.u16("state animation count"));
        ACS_CHECK(checkCount(reader, names, 4, "state animation"));
        state.animations.reserve(names);
        for (uint16_t n = 0; n < names; ++n)
            state.animations.append(ACS_TRY(reader.string("state animation name")));
        states.append(std::move(state));
    }
    return states;
}

ErrorOr<QList<LocalizedInfo>> readLocalized(ByteReader &reader)
{
    const uint16_t count = ACS_TRY(reader.u16("localized info count"));
    ACS_CHECK(checkCount(reader, count, 14, "localized info"));
    QList<LocalizedInfo> list;
    list.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        LocalizedInfo entry;
        entry.languageId = ACS_TRY(reader.u16("language ID"));
        entry.name = ACS_TRY(reader.string("character name"));
        entry.description = ACS_TRY(reader.string("character description"));
        entry.extraData = ACS_TRY(reader.string("character extra data"));
        list.append(std::move(entry));
    }
    return list;
}

ErrorOr<CharacterInfo> readCharacterInfo(const QByteArray &data, Locator locator)
{
    ByteReader reader = blockReader(data, locator);
    CharacterInfo info;
    info.minorVersion = ACS_TRY(reader.u16("character version"));
    info.majorVersion = ACS_TRY(reader.u16("character version"));
    if (info.majorVersion != 2)
        return reader.error(QStringLiteral("character version %1.%2 is not 2.x")
                                .arg(info.majorVersion)
                                .arg(info.minorVersion));
    const Locator localizedLocator = ACS_TRY(readLocator(reader, data.size(), "localized info"));
    info.guid = ACS_TRY(readGuid(reader, "character GUID"));
    info.width = ACS_TRY(reader.u16("character width"));
    info.height = ACS_TRY(reader.u16("character height"));
    info.transparentIndex = ACS_TRY(reader.u8("transparent colour index"));
    info.flags = ACS_TRY(reader.u32("character flags"));
    info.animationSetMajorVersion = ACS_TRY(reader.u16("animation set version"));
    info.animationSetMinorVersion = ACS_TRY(reader.u16("animation set version"));
    // The blocks depend on the "enabled" bits alone; the "disabled" bits say nothing.
    if (info.flags & Flag::VoiceEnabled)
        info.voice = ACS_TRY(readVoice(reader));
    if (info.flags & Flag::BalloonEnabled)
        info.balloon = ACS_TRY(readBalloon(reader));

    const uint32_t paletteCount = ACS_TRY(reader.u32("palette count"));
    if (paletteCount > kMaxPaletteEntries)
        return reader.error(QStringLiteral("palette of %1 colours has more than 256").arg(paletteCount));
    const QByteArrayView palette = ACS_TRY(reader.bytes(qint64(paletteCount) * 4, "palette"));
    info.palette.reserve(paletteCount);
    for (uint32_t i = 0; i < paletteCount; ++i) // blue, green, red, reserved
        info.palette.append(qRgb(uint8_t(palette[4 * i + 2]), uint8_t(palette[4 * i + 1]),
                                 uint8_t(palette[4 * i])));

    if (ACS_TRY(reader.u8("tray icon flag")) != 0) {
        TrayIcon icon;
        icon.maskDib = ACS_TRY(readDataBlock(reader, "tray icon mask"));
        icon.colorDib = ACS_TRY(readDataBlock(reader, "tray icon colours"));
        info.trayIcon = std::move(icon);
    }
    info.states = ACS_TRY(readStates(reader));

    ByteReader localized = blockReader(data, localizedLocator);
    info.localized = ACS_TRY(readLocalized(localized));
    return info;
}

ErrorOr<Frame> readFrame(ByteReader &reader)
{
    Frame frame;
    const uint16_t imageCount = ACS_TRY(reader.u16("frame image count"));
    ACS_CHECK(checkCount(reader, imageCount, 8, "frame image"));
    frame.images.reserve(imageCount);
    for (uint16_t i = 0; i < imageCount; ++i) {
        FrameImage image;
        image.imageIndex = ACS_TRY(reader.u32("frame image index"));
        image.x = ACS_TRY(reader.i16("frame image x"));
        image.y = ACS_TRY(reader.i16("frame image y"));
        frame.images.append(image);
    }
    frame.soundIndex = ACS_TRY(reader.u16("frame sound index"));
    frame.duration = ACS_TRY(reader.u16("frame duration"));
    frame.exitFrame = ACS_TRY(reader.i16("frame exit branch"));
    const uint8_t branchCount = ACS_TRY(reader.u8("frame branch count"));
    ACS_CHECK(checkCount(reader, branchCount, 4, "frame branch"));
    for (uint8_t i = 0; i < branchCount; ++i) {
        Branch branch;
        branch.frameIndex = ACS_TRY(reader.u16("branch target"));
        branch.probability = ACS_TRY(reader.u16("branch probability"));
        frame.branches.append(branch);
    }
    const uint8_t overlayCount = ACS_TRY(reader.u8("mouth overlay count"));
    ACS_CHECK(checkCount(reader, overlayCount, 14, "mouth overlay"));
    for (uint8_t i = 0; i < overlayCount; ++i) {
        MouthOverlay overlay;
        const qint64 at = reader.fileOffset();
        const uint8_t shape = ACS_TRY(reader.u8("mouth shape"));
        if (shape >= kMouthShapeCount)
            return Error::at(QStringLiteral("mouth shape %1 is not one of 0 to 6").arg(shape), at);
        overlay.shape = MouthShape(shape);
        overlay.replacesTopImage = ACS_TRY(reader.u8("mouth overlay replace flag")) != 0;
        overlay.imageIndex = ACS_TRY(reader.u16("mouth overlay image index"));
        overlay.reserved = ACS_TRY(reader.u8("mouth overlay reserved byte"));
        const bool hasRegion = ACS_TRY(reader.u8("mouth overlay region flag")) != 0;
        overlay.x = ACS_TRY(reader.i16("mouth overlay x"));
        overlay.y = ACS_TRY(reader.i16("mouth overlay y"));
        overlay.pointX = ACS_TRY(reader.u16("mouth overlay point"));
        overlay.pointY = ACS_TRY(reader.u16("mouth overlay point"));
        if (hasRegion)
            overlay.regionData = ACS_TRY(readDataBlock(reader, "mouth overlay region"));
        frame.overlays.append(std::move(overlay));
    }
    return frame;
}

ErrorOr<Animation> readAnimation(const QByteArray &data, const QString &listedName, Locator locator)
{
    ByteReader reader = blockReader(data, locator);
    Animation animation;
    animation.name = listedName;
    animation.storedName = ACS_TRY(reader.string("animation name"));
    const qint64 at = reader.fileOffset();
    const uint8_t transition = ACS_TRY(reader.u8("transition type"));
    if (transition > uint8_t(TransitionType::None))
        return Error::at(QStringLiteral("animation \"%1\" has transition type %2, not 0, 1 or 2")
                             .arg(listedName)
                             .arg(transition),
                         at);
    animation.transition = TransitionType(transition);
    animation.returnAnimation = ACS_TRY(reader.string("return animation name"));
    const uint16_t frameCount = ACS_TRY(reader.u16("frame count"));
    ACS_CHECK(checkCount(reader, frameCount, 12, "frame"));
    animation.frames.reserve(frameCount);
    for (uint16_t i = 0; i < frameCount; ++i)
        animation.frames.append(ACS_TRY(readFrame(reader)));
    return animation;
}

// Frames refer to images, sounds and other frames by index; check them all
// once so that no later use can go out of range.
ErrorOr<void> checkReferences(const Animation &animation, Locator locator, int imageCount, int soundCount)
{
    auto failure = [&](int frame, const QString &what) {
        return Error::at(QStringLiteral("animation \"%1\" frame %2 %3").arg(animation.name).arg(frame).arg(what),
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

ErrorOr<ImageLayout> readImageLayout(const QByteArray &data, Locator locator)
{
    ByteReader reader = blockReader(data, locator);
    ImageLayout layout;
    const qint64 at = reader.fileOffset();
    const uint8_t present = ACS_TRY(reader.u8("image present flag"));
    if (present == 0)
        return layout; // an empty slot; anything after the flag means nothing
    if (present != 1)
        return Error::at(QStringLiteral("image present flag is %1, not 0 or 1").arg(present), at);
    layout.present = true;
    layout.width = ACS_TRY(reader.u16("image width"));
    layout.height = ACS_TRY(reader.u16("image height"));
    layout.compressed = ACS_TRY(reader.u8("image compression flag")) != 0;
    const uint32_t pixelSize = ACS_TRY(reader.u32("image data size"));
    layout.pixelsOffset = reader.fileOffset();
    layout.pixels = ACS_TRY(reader.bytes(pixelSize, "image data"));
    layout.regionCompressedSize = ACS_TRY(reader.u32("region compressed size"));
    layout.regionSize = ACS_TRY(reader.u32("region size"));
    layout.regionOffset = reader.fileOffset();
    layout.region = ACS_TRY(reader.bytes(layout.regionCompressedSize != 0 ? layout.regionCompressedSize
                                                                           : layout.regionSize,
                                         "region data"));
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
    if (expected > kMaxImageBytes)
        return Error::at(QStringLiteral("image of %1 x %2 pixels is too large").arg(layout.width).arg(layout.height),
                         blockOffset);
    if (!layout.compressed) {
        if (layout.pixels.size() != expected)
            return Error::at(QStringLiteral("uncompressed image holds %1 bytes where %2 were expected")
                                 .arg(layout.pixels.size())
                                 .arg(expected),
                             layout.pixelsOffset);
        image.pixels = layout.pixels.toByteArray();
        return image;
    }
    if (expected > qint64(layout.pixels.size()) * kMaxExpansion)
        return Error::at(QStringLiteral("image of %1 x %2 pixels cannot come from %3 compressed bytes")
                             .arg(layout.width)
                             .arg(layout.height)
                             .arg(layout.pixels.size()),
                         layout.pixelsOffset);
    image.pixels = QByteArray(expected, Qt::Uninitialized);
    ACS_CHECK(decompressInto(layout.pixels, image.pixels.data(), expected, layout.pixelsOffset));
    return image;
}

ErrorOr<Region> decodeRegion(const ImageLayout &layout)
{
    if (!layout.present)
        return Region();
    const qint64 at = layout.regionOffset;
    if (layout.regionSize < kRegionHeaderSize)
        return Error::at(QStringLiteral("region of %1 bytes is shorter than its header").arg(layout.regionSize), at);
    // Every rectangle covers at least one pixel of the image.
    const qint64 maxRegionSize = kRegionHeaderSize + 16 * std::max<qint64>(1, qint64(layout.width) * layout.height);
    if (layout.regionSize > std::min(maxRegionSize, 4 * kMaxImageBytes))
        return Error::at(QStringLiteral("region of %1 bytes is too large for a %2 x %3 image")
                             .arg(layout.regionSize)
                             .arg(layout.width)
                             .arg(layout.height),
                         at);
    QByteArray bytes;
    if (layout.regionCompressedSize != 0) {
        if (qint64(layout.regionSize) > qint64(layout.region.size()) * kMaxExpansion)
            return Error::at(QStringLiteral("region of %1 bytes cannot come from %2 compressed bytes")
                                 .arg(layout.regionSize)
                                 .arg(layout.region.size()),
                             at);
        bytes = ACS_TRY(decompress(layout.region, layout.regionSize, at));
    } else {
        bytes = layout.region.toByteArray();
    }
    // Offsets in the decoded region mean nothing in the file; report the block.
    ByteReader reader(bytes, 0);
    auto failure = [&](const QString &what) { return Error::at(what, at); };
    const uint32_t headerSize = ACS_TRY(reader.u32());
    const uint32_t type = ACS_TRY(reader.u32());
    const uint32_t count = ACS_TRY(reader.u32());
    ACS_CHECK(reader.u32()); // the rectangle buffer size, unreliable in real files
    if (headerSize != kRegionHeaderSize || type != 1)
        return failure(QStringLiteral("region header is not a list of rectangles"));
    if (qint64(count) * 16 + kRegionHeaderSize != bytes.size())
        return failure(QStringLiteral("region of %1 rectangles does not fill its %2 bytes").arg(count).arg(bytes.size()));
    Region region;
    auto readRect = [&]() -> ErrorOr<QRect> {
        const int32_t left = ACS_TRY(reader.i32());
        const int32_t top = ACS_TRY(reader.i32());
        const int32_t right = ACS_TRY(reader.i32());
        const int32_t bottom = ACS_TRY(reader.i32());
        // Exclusive right and bottom; keep the arithmetic in range.
        // Regions lie within their image; far-off coordinates would overflow
        // once placed in the frame.
        constexpr int32_t kLimit = 1 << 20;
        if (right < left || bottom < top || left < -kLimit || top < -kLimit || right > kLimit || bottom > kLimit)
            return failure(QStringLiteral("region holds an inverted or far-off rectangle"));
        return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    };
    region.bound = ACS_TRY(readRect());
    region.rects.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        region.rects.append(ACS_TRY(readRect()));
    return region;
}

} // namespace

struct CharacterFile::Private
{
    QByteArray data;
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
    qsizetype cacheLimit = kDefaultCacheLimit;

    ErrorOr<void> parse();
    ErrorOr<ImageLayout> layout(int index) const
    {
        return readImageLayout(data, images[size_t(index)].locator);
    }
    void trimCache() const;
};

namespace {

ErrorOr<void> refuseOtherFormats(const QByteArray &data)
{
    if (data.startsWith(QByteArrayView(kOleSignature, 8)))
        return Error::at(QStringLiteral("this is an Agent 1.5 character file (an OLE compound document), "
                                        "which is not supported; only Agent 2.0 character files can be read"),
                         0);
    if (data.size() >= 4) {
        ByteReader reader(data);
        const uint32_t signature = ACS_TRY(reader.u32());
        if (signature == kWebSignature)
            return Error::at(QStringLiteral("this is an Agent 2.0 web character file (.acf), which is not "
                                            "supported; only Agent 2.0 character files (.acs) can be read"),
                             0);
        // An animation file of the web format starts with the version 2.1.
        if (signature == 0x00020001)
            return Error::at(QStringLiteral("this looks like an Agent 2.0 web animation file (.aca), which is "
                                            "not supported; only Agent 2.0 character files (.acs) can be read"),
                             0);
        if (signature != kSignature)
            return Error::at(QStringLiteral("not an Agent character file (signature %1)")
                                 .arg(QString::number(signature, 16).toUpper().rightJustified(8, QLatin1Char('0'))),
                             0);
    }
    if (data.size() < kHeaderSize)
        return Error::at(QStringLiteral("file of %1 bytes is shorter than the header").arg(data.size()), 0);
    return {};
}

} // namespace

ErrorOr<void> CharacterFile::Private::parse()
{
    ACS_CHECK(refuseOtherFormats(data));
    const qsizetype fileSize = data.size();
    if (fileSize > qsizetype(0xFFFFFFFFu))
        return Error::at(QStringLiteral("file is larger than 4 GiB"), 0);
    ByteReader header(QByteArrayView(data).first(kHeaderSize));
    ACS_CHECK(header.u32());
    const Locator characterLocator = ACS_TRY(readLocator(header, fileSize, "character info"));
    const Locator animationLocator = ACS_TRY(readLocator(header, fileSize, "animation list"));
    const Locator imageLocator = ACS_TRY(readLocator(header, fileSize, "image list"));
    const Locator soundLocator = ACS_TRY(readLocator(header, fileSize, "audio list"));

    info = ACS_TRY(readCharacterInfo(data, characterLocator));

    ByteReader imageList = blockReader(data, imageLocator);
    const uint32_t imageCount = ACS_TRY(imageList.u32("image count"));
    ACS_CHECK(checkCount(imageList, imageCount, 12, "image"));
    images.resize(imageCount);
    for (ImageSlot &slot : images) {
        slot.locator = ACS_TRY(readLocator(imageList, fileSize, "image"));
        slot.checksum = ACS_TRY(imageList.u32("image checksum"));
    }

    ByteReader soundList = blockReader(data, soundLocator);
    const uint32_t soundCount = ACS_TRY(soundList.u32("audio count"));
    ACS_CHECK(checkCount(soundList, soundCount, 12, "audio"));
    sounds.resize(soundCount);
    for (SoundSlot &slot : sounds) {
        slot.locator = ACS_TRY(readLocator(soundList, fileSize, "audio"));
        slot.checksum = ACS_TRY(soundList.u32("audio checksum"));
    }
    if (images.size() > size_t(std::numeric_limits<int>::max()) || sounds.size() > 0xFFFF + size_t(1))
        return Error::at(QStringLiteral("too many images or sounds"), imageLocator.offset);

    ByteReader animationList = blockReader(data, animationLocator);
    const uint32_t animationCount = ACS_TRY(animationList.u32("animation count"));
    ACS_CHECK(checkCount(animationList, animationCount, 12, "animation"));
    animations.reserve(animationCount);
    for (uint32_t i = 0; i < animationCount; ++i) {
        const QString name = ACS_TRY(animationList.string("animation name"));
        const Locator locator = ACS_TRY(readLocator(animationList, fileSize, "animation"));
        Animation animation = ACS_TRY(readAnimation(data, name, locator));
        ACS_CHECK(checkReferences(animation, locator, int(images.size()), int(sounds.size())));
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error::plain(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Error::plain(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return fromData(std::move(data));
}

ErrorOr<CharacterFile> CharacterFile::fromData(QByteArray data)
{
    auto d = std::make_shared<Private>();
    d->data = std::move(data);
    ACS_CHECK(d->parse());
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
    const Locator locator = d->images[size_t(index)].locator;
    return locator.size > 0 && d->data[locator.offset] != 0;
}

ErrorOr<std::shared_ptr<const Image>> CharacterFile::image(int index) const
{
    if (index < 0 || index >= imageCount())
        return Error::plain(QStringLiteral("image %1 does not exist (%2 images)").arg(index).arg(imageCount()));
    {
        std::lock_guard lock(d->cacheMutex);
        if (const auto &cached = d->cache[size_t(index)]) {
            d->lastUse[size_t(index)] = ++d->useCounter;
            return cached;
        }
    }
    const ImageLayout layout = ACS_TRY(d->layout(index));
    auto decoded = std::make_shared<const Image>(
        ACS_TRY(decodeImage(layout, d->images[size_t(index)].locator.offset)));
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
        return Error::plain(QStringLiteral("image %1 does not exist (%2 images)").arg(index).arg(imageCount()));
    const ImageLayout layout = ACS_TRY(d->layout(index));
    return decodeRegion(layout);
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
        return Error::plain(QStringLiteral("sound %1 does not exist (%2 sounds)").arg(index).arg(soundCount()));
    const Locator locator = d->sounds[size_t(index)].locator;
    const QByteArrayView block = QByteArrayView(d->data).sliced(locator.offset, locator.size);
    ByteReader reader(block, locator.offset);
    const QByteArrayView magic = ACS_TRY(reader.bytes(4, "sound header"));
    const uint32_t riffSize = ACS_TRY(reader.u32("sound header"));
    if (magic != "RIFF")
        return Error::at(QStringLiteral("sound %1 is not a RIFF file").arg(index), locator.offset);
    // Some files pad the block past the RIFF chunk; the chunk is the sound.
    if (qint64(riffSize) > reader.remaining())
        return Error::at(QStringLiteral("sound %1 is shorter than its RIFF size of %2 bytes").arg(index).arg(riffSize),
                         locator.offset);
    return block.first(8 + qsizetype(riffSize)).toByteArray();
}

uint32_t CharacterFile::soundChecksum(int index) const
{
    return index >= 0 && index < soundCount() ? d->sounds[size_t(index)].checksum : 0;
}

ErrorOr<QImage> CharacterFile::renderFrame(const Animation &animation, int frameIndex,
                                           std::optional<MouthShape> mouth) const
{
    if (frameIndex < 0 || frameIndex >= animation.frames.size())
        return Error::plain(QStringLiteral("animation \"%1\" has no frame %2").arg(animation.name).arg(frameIndex));
    const ImageProvider provider = [this](uint32_t index) { return image(int(index)); };
    return acs::renderFrame(d->info, animation.frames[frameIndex], provider, mouth);
}

ErrorOr<QImage> CharacterFile::renderFrame(int animationIndex, int frameIndex, std::optional<MouthShape> mouth) const
{
    if (animationIndex < 0 || animationIndex >= d->animations.size())
        return Error::plain(QStringLiteral("animation %1 does not exist").arg(animationIndex));
    return renderFrame(d->animations[animationIndex], frameIndex, mouth);
}

ErrorOr<QRegion> CharacterFile::frameRegion(const Animation &animation, int frameIndex,
                                            std::optional<MouthShape> mouth) const
{
    if (frameIndex < 0 || frameIndex >= animation.frames.size())
        return Error::plain(QStringLiteral("animation \"%1\" has no frame %2").arg(animation.name).arg(frameIndex));
    const auto isEmptySlot = [this](uint32_t index) { return !hasImage(int(index)); };
    const QList<FrameImage> layers = frameLayers(animation.frames[frameIndex], mouth, isEmptySlot);
    QRegion result;
    for (const FrameImage &layer : layers) {
        if (!hasImage(int(layer.imageIndex)))
            continue;
        const Region shape = ACS_TRY(region(int(layer.imageIndex)));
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
            const ImageLayout layout = ACS_TRY(d->layout(i));
            entry.image = ACS_TRY(decodeImage(layout, d->images[size_t(i)].locator.offset));
            entry.region = ACS_TRY(decodeRegion(layout));
        }
        data.images.append(std::move(entry));
    }
    data.sounds.reserve(soundCount());
    for (int i = 0; i < soundCount(); ++i) {
        const Locator locator = d->sounds[size_t(i)].locator;
        data.sounds.append({QByteArrayView(d->data).sliced(locator.offset, locator.size).toByteArray(),
                            soundChecksum(i)});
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

ErrorOr<WaveInfo> parseWave(QByteArrayView wave)
{
    ByteReader reader(wave);
    auto failure = [&](const QString &what) { return Error::at(what, reader.fileOffset()); };
    const QByteArrayView riff = ACS_TRY(reader.bytes(4, "RIFF header"));
    const uint32_t riffSize = ACS_TRY(reader.u32("RIFF header"));
    const QByteArrayView waveTag = ACS_TRY(reader.bytes(4, "RIFF header"));
    if (riff != "RIFF" || waveTag != "WAVE")
        return failure(QStringLiteral("sound is not a RIFF WAVE file"));
    if (riffSize < 4 || qint64(riffSize) - 4 > reader.remaining())
        return failure(QStringLiteral("sound's RIFF size %1 does not match its %2 bytes").arg(riffSize).arg(wave.size()));
    ByteReader chunks = ACS_TRY(reader.sub(qint64(riffSize) - 4, "RIFF body"));
    WaveInfo info;
    bool haveFormat = false;
    bool haveData = false;
    while (chunks.remaining() >= 8 && !(haveFormat && haveData)) {
        const QByteArrayView id = ACS_TRY(chunks.bytes(4, "RIFF chunk"));
        const uint32_t size = ACS_TRY(chunks.u32("RIFF chunk"));
        if (id == "data") {
            // Some writers leave a data size past the end; play what is there.
            info.dataOffset = chunks.position() + 12;
            info.dataSize = std::min<qint64>(size, chunks.remaining());
            haveData = true;
            ACS_CHECK(chunks.skip(info.dataSize, "sound data"));
        } else {
            ByteReader chunk = ACS_TRY(chunks.sub(size, "RIFF chunk"));
            if (id == "fmt ") {
                info.formatTag = ACS_TRY(chunk.u16("sound format"));
                info.channels = ACS_TRY(chunk.u16("sound channels"));
                info.sampleRate = ACS_TRY(chunk.u32("sound sample rate"));
                ACS_CHECK(chunk.skip(6, "sound format"));
                info.bitsPerSample = ACS_TRY(chunk.u16("sound bits per sample"));
                haveFormat = true;
            }
        }
        if (size % 2 == 1 && chunks.remaining() > 0) // chunks are word-aligned
            ACS_CHECK(chunks.skip(1));
    }
    if (!haveFormat || !haveData)
        return failure(QStringLiteral("sound lacks a format or a data chunk"));
    if (info.channels == 0 || info.sampleRate == 0)
        return failure(QStringLiteral("sound has no channels or no sample rate"));
    return info;
}

} // namespace acs
