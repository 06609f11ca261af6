#include "acs/acsrecords.h"

#include "acs/acstypes.h"
#include "binary/reader.h"

#include <QtEndian>

namespace acs::records {

namespace {

constexpr uint32_t MaxPaletteEntries = 256;

} // namespace

ErrorOr<QUuid> readGuid(binary::Reader &reader, const char *what)
{
    TRY_ASSIGN(const uint32_t d1, reader.u32(what));
    TRY_ASSIGN(const uint16_t d2, reader.u16(what));
    TRY_ASSIGN(const uint16_t d3, reader.u16(what));
    TRY_ASSIGN(const QByteArrayView d4, reader.bytes(8, what));
    const auto *b = reinterpret_cast<const uchar *>(d4.data());
    return QUuid(d1, d2, d3, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}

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
    binary::Reader attempt = reader;
    TRY_ASSIGN(const uint32_t count, attempt.u32(what));
    if (count == 0) {
        reader = attempt;
        return QString();
    }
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
    QString result(qsizetype(count), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    for (uint32_t i = 0; i < count; ++i)
        out[i] = qFromLittleEndian<char16_t>(text.data() + 2 * i);
    reader = attempt;
    return result;
}

ErrorOr<void> checkCount(const binary::Reader &reader, qint64 count, qint64 minimumSize, const char *what)
{
    if (count * minimumSize > reader.remaining())
        return reader.error(QStringLiteral("%1 count %2 is more than the block can hold")
                                .arg(QLatin1String(what))
                                .arg(count));
    return {};
}

ErrorOr<VoiceInfo> readVoiceStart(binary::Reader &reader)
{
    VoiceInfo voice;
    TRY_ASSIGN(voice.engineId, readGuid(reader, "voice engine ID"));
    TRY_ASSIGN(voice.modeId, readGuid(reader, "voice mode ID"));
    TRY_ASSIGN(voice.speed, reader.u32("voice speed"));
    TRY_ASSIGN(voice.pitch, reader.u16("voice pitch"));
    return voice;
}

ErrorOr<BalloonInfo> readBalloon(binary::Reader &reader, TextEnd end)
{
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
    TRY_ASSIGN(balloon.reserved, reader.u8("balloon reserved byte"));
    return balloon;
}

ErrorOr<QList<QRgb>> readPalette(binary::Reader &reader)
{
    TRY_ASSIGN(const uint32_t count, reader.u32("palette count"));
    if (count > MaxPaletteEntries)
        return reader.error(QStringLiteral("palette of %1 colours has more than 256").arg(count));
    TRY_ASSIGN(const QByteArrayView bytes, reader.bytes(qint64(count) * 4, "palette"));
    QList<QRgb> palette;
    palette.reserve(count);
    for (uint32_t i = 0; i < count; ++i) // blue, green, red, reserved
        palette.append(qRgb(uint8_t(bytes[4 * i + 2]), uint8_t(bytes[4 * i + 1]), uint8_t(bytes[4 * i])));
    return palette;
}

} // namespace acs::records
