#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <optional>

// The in-memory model of an Agent 2.0 character (Agent 1.5 files are read into
// it too). The reader fills it and the writer takes it, so a character made in
// code and one read from a file look the same.

namespace acs {

// The format's numbering of mouth shapes in overlays.
enum class MouthShape : uint8_t {
    Closed = 0,
    Wide1 = 1, // least open
    Wide2 = 2,
    Wide3 = 3,
    Wide4 = 4, // most open
    Medium = 5,
    Narrow = 6, // rounded lips
};
constexpr int MouthShapeCount = 7;

// What happens when an animation ends or is asked to stop.
enum class TransitionType : uint8_t {
    ReturnAnimation = 0, // play Animation::returnAnimation
    ExitBranches = 1,    // follow the frames' exit branches
    None = 2,
};

namespace Flag {
constexpr uint32_t VoiceDisabled = 0x00000010;
constexpr uint32_t VoiceEnabled = 0x00000020; // a VoiceInfo block is stored
constexpr uint32_t BalloonDisabled = 0x00000100;
constexpr uint32_t BalloonEnabled = 0x00000200; // a BalloonInfo block is stored
constexpr uint32_t BalloonSizeToText = 0x00010000;
constexpr uint32_t BalloonNoAutoHide = 0x00020000;
constexpr uint32_t BalloonNoAutoPace = 0x00040000;
constexpr uint32_t StandardAnimationSet = 0x00100000;
} // namespace Flag

constexpr uint16_t EnglishLanguage = 0x0009; // primary language, no sublanguage

struct LocalizedInfo
{
    uint16_t languageId = EnglishLanguage;
    QString name;
    QString description;
    QString extraData;

    bool operator==(const LocalizedInfo &) const = default;
};

struct VoiceInfo
{
    static constexpr uint32_t DefaultSpeed = 0xFFFFFFFF;
    static constexpr uint16_t DefaultPitch = 0xFFFF;
    enum Gender : uint16_t { Neutral = 0, Female = 1, Male = 2 };

    QUuid engineId; // text-to-speech engine
    QUuid modeId;   // text-to-speech mode (voice)
    uint32_t speed = DefaultSpeed; // words per minute
    uint16_t pitch = DefaultPitch;
    bool hasExtraData = true; // the fields below are stored
    uint16_t languageId = 0x0409;
    QString dialect;
    uint16_t gender = Neutral;
    uint16_t age = 30;
    QString style;

    bool hasSpeed() const { return speed != DefaultSpeed; }
    bool hasPitch() const { return pitch != DefaultPitch; }
    bool operator==(const VoiceInfo &) const = default;
};

struct BalloonInfo
{
    uint8_t lines = 2;
    uint8_t charactersPerLine = 32;
    QColor textColor = QColor(0, 0, 0);
    QColor backgroundColor = QColor(255, 255, 225);
    QColor borderColor = QColor(0, 0, 0);
    QString fontName = QStringLiteral("MS Sans Serif");
    int32_t fontHeight = -13; // negative: character height in pixels
    int32_t fontWeight = 400;
    bool italic = false;
    uint8_t reserved = 0; // an unknown byte, kept on a round trip

    bool operator==(const BalloonInfo &) const = default;
};

// The tray icon as stored: two packed DIBs (no file header), the AND mask and
// the colour image.
struct TrayIcon
{
    QByteArray maskDib;
    QByteArray colorDib;

    bool operator==(const TrayIcon &) const = default;
};

struct State
{
    QString name;           // e.g. "SPEAKING"
    QStringList animations; // names as stored; they may name no animation
    bool operator==(const State &) const = default;
};

struct CharacterInfo
{
    uint16_t minorVersion = 1;
    uint16_t majorVersion = 2;
    QUuid guid;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t transparentIndex = 0;
    uint32_t flags = Flag::VoiceDisabled | Flag::BalloonDisabled;
    uint16_t animationSetMajorVersion = 2;
    uint16_t animationSetMinorVersion = 0;
    std::optional<VoiceInfo> voice;     // stored when the flags say so
    std::optional<BalloonInfo> balloon; // stored when the flags say so
    QList<QRgb> palette;                // up to 256 opaque colours
    std::optional<TrayIcon> trayIcon;
    QList<State> states;
    QList<LocalizedInfo> localized;

    // The entry for a Windows language ID: same language ID, else same primary
    // language, else English, else the first; nullptr when there is none.
    const LocalizedInfo *localizedInfo(uint16_t languageId) const;
    // Each field separately by the same rule, skipping empty texts.
    QString name(uint16_t languageId = EnglishLanguage) const;
    QString description(uint16_t languageId = EnglishLanguage) const;
    QString extraData(uint16_t languageId = EnglishLanguage) const;

    bool voiceOutputEnabled() const { return flags & Flag::VoiceEnabled; }
    bool balloonEnabled() const { return flags & Flag::BalloonEnabled; }
    bool balloonSizeToText() const { return flags & Flag::BalloonSizeToText; }
    bool balloonAutoHide() const { return !(flags & Flag::BalloonNoAutoHide); }
    bool balloonAutoPace() const { return !(flags & Flag::BalloonNoAutoPace); }
    bool supportsStandardAnimationSet() const { return flags & Flag::StandardAnimationSet; }

    // Animation names of a state (case-insensitive); empty when there is none.
    QStringList stateAnimations(const QString &state) const;

    bool operator==(const CharacterInfo &) const = default;
};

struct FrameImage
{
    uint32_t imageIndex = 0;
    int16_t x = 0; // of the image's top-left corner in the character frame
    int16_t y = 0;
    bool operator==(const FrameImage &) const = default;
};

struct Branch
{
    uint16_t frameIndex = 0;
    uint16_t probability = 0; // percent
    bool operator==(const Branch &) const = default;
};

struct MouthOverlay
{
    MouthShape shape = MouthShape::Closed;
    bool replacesTopImage = false; // draw instead of the frame's first image
    uint16_t imageIndex = 0;
    uint8_t reserved = 0; // an unknown byte, kept on a round trip
    int16_t x = 0;
    int16_t y = 0;
    // A point inside the mouth picture in image coordinates (not its size);
    // kept on a round trip.
    uint16_t pointX = 0;
    uint16_t pointY = 0;
    // Uncompressed RGNDATA, rarely stored; empty when absent.
    std::optional<QByteArray> regionData;

    bool operator==(const MouthOverlay &) const = default;
};

struct Frame
{
    static constexpr uint16_t NoSound = 0xFFFF;

    QList<FrameImage> images; // the first is the topmost layer
    uint16_t soundIndex = NoSound;
    uint16_t duration = 10; // hundredths of a second
    int16_t exitFrame = -1; // negative: no exit branch
    QList<Branch> branches;
    QList<MouthOverlay> overlays;

    bool hasSound() const { return soundIndex != NoSound; }
    bool hasExitFrame() const { return exitFrame >= 0; }
    const MouthOverlay *overlay(MouthShape shape) const;
    bool operator==(const Frame &) const = default;
};

struct Animation
{
    QString name;       // as listed, in the author's spelling
    QString storedName; // as stored with the frames, usually upper case
    TransitionType transition = TransitionType::None;
    QString returnAnimation; // only with TransitionType::ReturnAnimation
    QList<Frame> frames;

    bool operator==(const Animation &) const = default;
};

// A region as Windows stores it: rectangles in top-down image coordinates,
// right and bottom exclusive, in y-x banded order.
struct Region
{
    QRect bound;
    QList<QRect> rects;

    bool operator==(const Region &) const = default;
};

// One image: palette indices, 8 bits a pixel, rows stored bottom-up and padded
// to a multiple of four bytes, exactly as in the file.
struct Image
{
    uint16_t width = 0;
    uint16_t height = 0;
    QByteArray pixels; // stride() * height bytes

    static qsizetype strideFor(int width) { return (qsizetype(width) + 3) & ~qsizetype(3); }
    qsizetype stride() const { return strideFor(width); }
    // Row y of the picture, y = 0 the top row.
    const uint8_t *scanLine(int y) const
    {
        return reinterpret_cast<const uint8_t *>(pixels.constData()) + (height - 1 - y) * stride();
    }
    bool isEmpty() const { return width == 0 || height == 0; }

    // Builds an image from top-down rows of 'width' indices each.
    static Image fromTopDown(int width, int height, QByteArrayView indices);
    // The rectangles of all pixels whose index is not 'transparentIndex'.
    Region opaqueRegion(int transparentIndex) const;

    bool operator==(const Image &other) const;
};

// An entry of the image list of a character to be written. An empty slot
// (no image) is stored as such and draws nothing.
struct ImageEntry
{
    std::optional<Image> image;
    // The clickable shape; computed from the pixels when absent.
    std::optional<Region> region;
    uint32_t checksum = 0; // opaque; computed when zero and writing

    bool operator==(const ImageEntry &) const = default;
};

struct SoundEntry
{
    QByteArray wave; // a RIFF WAVE file
    uint32_t checksum = 0;
    bool operator==(const SoundEntry &) const = default;
};

// A whole character: what the writer takes and CharacterFile::toData() gives.
struct CharacterData
{
    CharacterInfo info;
    QList<Animation> animations;
    QList<ImageEntry> images;
    QList<SoundEntry> sounds;

    bool operator==(const CharacterData &) const = default;
};

} // namespace acs
