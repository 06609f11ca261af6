/*
 * Reads the records both kinds of character file share, each function taking its record from a
 * binary::Reader in file order and returning it or the reader's error. readCharacterBody drives
 * the rest: size, transparent index and flags, then voice and balloon only when their enabled
 * flags are set, then palette, tray icon and states, with a Dialect choosing the Agent 2.0 or
 * Agent 1.5 layout at each step. Counts are checked against the bytes left before any list is
 * reserved, so a damaged count fails instead of allocating.
 */
#include "acs/acsrecords.h"

#include "acs/acstypes.h"
#include "binary/reader.h"

#include <QtEndian>

namespace acs::records {

namespace {

constexpr uint32_t MaxPaletteEntries = 256;

} // namespace

// Reads a 32-bit, two 16-bit and eight single-byte fields in that order and hands them to QUuid in
// the same order; the integers are taken as binary::Reader decodes them.
ErrorOr<QUuid> readGuid(binary::Reader &reader, const char *what)
{
    TRY_ASSIGN(const uint32_t d1, reader.u32(what));
    TRY_ASSIGN(const uint16_t d2, reader.u16(what));
    TRY_ASSIGN(const uint16_t d3, reader.u16(what));
    TRY_ASSIGN(const QByteArrayView d4, reader.bytes(8, what));
    const auto *b = reinterpret_cast<const uchar *>(d4.data());
    return QUuid(d1, d2, d3, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}

// Of the four bytes, the first three are red, green and blue; the fourth is consumed but ignored,
// and the colour is always opaque.
ErrorOr<QColor> readColorRef(binary::Reader &reader, const char *what)
{
    TRY_ASSIGN(const QByteArrayView bytes, reader.bytes(4, what));
    return QColor(uint8_t(bytes[0]), uint8_t(bytes[1]), uint8_t(bytes[2]));
}

ErrorOr<bool> readFlag(binary::Reader &reader, const char *what)
{
    TRY_ASSIGN(const uint8_t flag, reader.u8(what));
    return flag != 0;
}

ErrorOr<QString> readString(binary::Reader &reader, const char *what, TextEnd end)
{
    // Works on a copy so that any failure leaves 'reader' where it was; the copy is assigned back
    // only on success.
    binary::Reader attempt = reader;
    TRY_ASSIGN(const uint32_t count, attempt.u32(what));
    // A zero count consumes just the four count bytes, with no terminator even when 'end' is Zero.
    if (count == 0) {
        reader = attempt;
        return QString();
    }
    // For a count of 3 with a zero end, 8 bytes must remain after the count: 6 for the units and 2
    // for the terminator.
    const qint64 zeroUnits = end == TextEnd::Zero ? 1 : 0;
    // Compare in 64 bits: the units and the end must fit in what is left.
    if ((qint64(count) + zeroUnits) * 2 > attempt.remaining())
        return reader.error(QStringLiteral("%1: text length %2 runs past the end of its block")
                                .arg(QLatin1String(what))
                                .arg(count));
    TRY_ASSIGN(const QByteArrayView text, attempt.bytes(qint64(count) * 2, what));
    if (end == TextEnd::Zero) {
        TRY_ASSIGN(const uint16_t terminator, attempt.u16(what));
        if (terminator != 0)
            return reader.error(QStringLiteral("%1: text is not terminated").arg(QLatin1String(what)));
    }
    // Each unit is converted from little-endian into the string's buffer as it is, with no check
    // of surrogates.
    QString result(qsizetype(count), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    for (uint32_t i = 0; i < count; ++i)
        out[i] = qFromLittleEndian<char16_t>(text.data() + 2 * i);
    reader = attempt;
    return result;
}

// For example, 1000 states at 6 bytes each need 6000 bytes left; minimumSize is the smallest an
// element can be, so a count that passes can still fail later while its elements are read.
ErrorOr<void> checkCount(const binary::Reader &reader, qint64 count, qint64 minimumSize, const char *what)
{
    if (count * minimumSize > reader.remaining())
        return reader.error(QStringLiteral("%1 count %2 is more than the block can hold")
                                .arg(QLatin1String(what))
                                .arg(count));
    return {};
}

ErrorOr<VoiceInfo> readVoice(binary::Reader &reader, const Dialect &dialect)
{
    VoiceInfo voice;
    TRY_ASSIGN(voice.engineId, readGuid(reader, "voice engine ID"));
    TRY_ASSIGN(voice.modeId, readGuid(reader, "voice mode ID"));
    TRY_ASSIGN(voice.speed, reader.u32("voice speed"));
    TRY_ASSIGN(voice.pitch, reader.u16("voice pitch"));
    // Set first so that an Agent 1.5 voice, which stops after the pitch, reports no extra data and
    // leaves the language fields as they were.
    voice.hasExtraData = false;
    if (!dialect.agent20Fields)
        return voice; // no language, gender, age or style
    TRY_ASSIGN(voice.hasExtraData, readFlag(reader, "voice extra data flag"));
    if (voice.hasExtraData) {
        TRY_ASSIGN(voice.languageId, reader.u16("voice language"));
        TRY_ASSIGN(voice.dialect, readString(reader, "voice dialect", dialect.textEnd));
        TRY_ASSIGN(voice.gender, reader.u16("voice gender"));
        TRY_ASSIGN(voice.age, reader.u16("voice age"));
        TRY_ASSIGN(voice.style, readString(reader, "voice style", dialect.textEnd));
    }
    return voice;
}

ErrorOr<BalloonInfo> readBalloon(binary::Reader &reader, const Dialect &dialect)
{
    const TextEnd end = dialect.textEnd;
    BalloonInfo balloon;
    TRY_ASSIGN(balloon.lines, reader.u8("balloon lines"));
    TRY_ASSIGN(balloon.charactersPerLine, reader.u8("balloon characters per line"));
    TRY_ASSIGN(balloon.textColor, readColorRef(reader, "balloon text colour"));
    TRY_ASSIGN(balloon.backgroundColor, readColorRef(reader, "balloon background colour"));
    TRY_ASSIGN(balloon.borderColor, readColorRef(reader, "balloon border colour"));
    TRY_ASSIGN(balloon.fontName, readString(reader, "balloon font name", end));
    TRY_ASSIGN(balloon.fontHeight, reader.i32("balloon font height"));
    TRY_ASSIGN(balloon.fontWeight, reader.i32("balloon font weight"));
    TRY_ASSIGN(balloon.italic, readFlag(reader, "balloon italic flag"));
    // Chosen by the dialect, not by the file's flags: an Agent 1.5 file older than 1.31 has no
    // such byte, and reading one would shift every later record by a byte.
    if (dialect.balloonTrailingByte) {
        TRY_ASSIGN(balloon.reserved, reader.u8("balloon reserved byte"));
    }
    return balloon;
}

ErrorOr<QList<QRgb>> readPalette(binary::Reader &reader)
{
    TRY_ASSIGN(const uint32_t count, reader.u32("palette count"));
    if (count > MaxPaletteEntries)
        return reader.error(QStringLiteral("palette of %1 colours has more than 256").arg(count));
    // Each entry is four bytes, blue, green, red, reserved; the reserved byte is dropped and qRgb
    // makes every entry opaque.
    TRY_ASSIGN(const QByteArrayView bytes, reader.bytes(qint64(count) * 4, "palette"));
    QList<QRgb> palette;
    palette.reserve(count);
    for (uint32_t i = 0; i < count; ++i) // blue, green, red, reserved
        palette.append(qRgb(uint8_t(bytes[4 * i + 2]), uint8_t(bytes[4 * i + 1]), uint8_t(bytes[4 * i])));
    return palette;
}

ErrorOr<QList<Branch>> readBranches(binary::Reader &reader)
{
    TRY_ASSIGN(const uint8_t count, reader.u8("frame branch count"));
    // A branch is exactly two 16-bit values, so 4 bytes is both the minimum and the actual size.
    RETURN_IF_ERROR(checkCount(reader, count, 4, "frame branch"));
    QList<Branch> branches;
    for (uint8_t i = 0; i < count; ++i) {
        Branch branch;
        TRY_ASSIGN(branch.frameIndex, reader.u16("branch target"));
        TRY_ASSIGN(branch.probability, reader.u16("branch probability"));
        branches.append(branch);
    }
    return branches;
}

ErrorOr<QList<State>> readStates(binary::Reader &reader, TextEnd end)
{
    TRY_ASSIGN(const uint16_t count, reader.u16("state count"));
    // Six bytes is the smallest state: the 4-byte length of an empty name and the 2-byte animation
    // count.
    RETURN_IF_ERROR(checkCount(reader, count, 6, "state"));
    QList<State> states;
    states.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        State state;
        TRY_ASSIGN(state.name, readString(reader, "state name", end));
        TRY_ASSIGN(const uint16_t names, reader.u16("state animation count"));
        // Four bytes is the smallest name: the length of an empty string, which reads no
        // terminator.
        RETURN_IF_ERROR(checkCount(reader, names, 4, "state animation"));
        state.animations.reserve(names);
        for (uint16_t n = 0; n < names; ++n) {
            TRY_ASSIGN(QString name, readString(reader, "state animation name", end));
            state.animations.append(std::move(name));
        }
        states.append(std::move(state));
    }
    return states;
}

ErrorOr<QByteArray> readDataBlock(binary::Reader &reader, const char *what)
{
    TRY_ASSIGN(const uint32_t size, reader.u32(what));
    TRY_ASSIGN(const QByteArrayView bytes, reader.bytes(size, what));
    // The bytes are copied out, so the result does not refer to the reader's buffer.
    return bytes.toByteArray();
}

ErrorOr<void> readCharacterBody(binary::Reader &reader, const Dialect &dialect, CharacterInfo &info)
{
    // When any read fails the function returns at once, and the fields of 'info' already set keep
    // their new values.
    TRY_ASSIGN(info.width, reader.u16("character width"));
    TRY_ASSIGN(info.height, reader.u16("character height"));
    TRY_ASSIGN(info.transparentIndex, reader.u8("transparent colour index"));
    TRY_ASSIGN(info.flags, reader.u32("character flags"));
    if (dialect.agent20Fields) {
        TRY_ASSIGN(info.animationSetMajorVersion, reader.u16("animation set version"));
        TRY_ASSIGN(info.animationSetMinorVersion, reader.u16("animation set version"));
    }
    // The blocks depend on the "enabled" bits alone; the "disabled" bits say nothing.
    if (info.flags & Flag::VoiceEnabled) {
        TRY_ASSIGN(info.voice, readVoice(reader, dialect));
    }
    if (info.flags & Flag::BalloonEnabled) {
        TRY_ASSIGN(info.balloon, readBalloon(reader, dialect));
    }
    // The palette and the states are read whatever the flags say; voice and balloon are left as
    // the caller had them when their flags are clear.
    TRY_ASSIGN(info.palette, readPalette(reader));
    if (dialect.agent20Fields) {
        // Agent 1.5 files have no tray icon flag, so info.trayIcon stays untouched for them; the
        // mask block comes before the colour block.
        TRY_ASSIGN(const bool hasTrayIcon, readFlag(reader, "tray icon flag"));
        if (hasTrayIcon) {
            TrayIcon icon;
            TRY_ASSIGN(icon.maskDib, readDataBlock(reader, "tray icon mask"));
            TRY_ASSIGN(icon.colorDib, readDataBlock(reader, "tray icon colours"));
            info.trayIcon = std::move(icon);
        }
    }
    TRY_ASSIGN(info.states, readStates(reader, dialect.textEnd));
    return {};
}

} // namespace acs::records
