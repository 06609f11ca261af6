/*
 * Turns a character's stored pictures into QImages and back. The CharacterData overload of
 * renderFrame wraps the images in an ImageProvider that checks each slot; the core overload orders
 * the layers with frameLayers, mouth overlay included, and drawLayer paints each indexed 8-bit
 * layer through a 256-entry colour table, last layer first. decodeDib reads the colour and mask
 * bitmaps that renderTrayIcon combines, and makeTrayIcon writes a QImage as a 4-bit colour bitmap
 * with a 1-bit mask.
 */
#include "acs/acsrender.h"

#include "binary/reader.h"
#include "binary/writer.h"

#include <algorithm>
#include <array>
#include <climits>

namespace acs {

namespace {

constexpr uint32_t DibHeaderSize = 40;
// Tray icons are 16 x 16 in practice; anything beyond this is not an icon.
constexpr int32_t MaxDibSide = 256;

// Characters are drawn on screen; a frame larger than any screen is not a
// character but a file asking for gigabytes.
constexpr int MaxFrameSide = 4096;

using ColorTable = std::array<QRgb, 256>;

// Every entry is made opaque: the OR overwrites whatever alpha bits the palette entry held.
ColorTable colorTable(const CharacterInfo &info)
{
    ColorTable table;
    // Indices past the palette draw black rather than reading beyond it.
    table.fill(0xFF000000u);
    for (qsizetype i = 0; i < std::min<qsizetype>(info.palette.size(), 256); ++i)
        table[size_t(i)] = info.palette[i] | 0xFF000000u;
    return table;
}

// Clips the image's rectangle to the canvas: left -5 with a 20-pixel-wide image on a 10-pixel
// canvas gives x from 0 to 10, reading source columns 5 to 14. Pixels equal to 'transparent' are
// skipped so lower layers show through; all others overwrite.
void drawLayer(QImage &canvas, const Image &image, int left, int top, const ColorTable &table, int transparent)
{
    const int x0 = std::max(0, left);
    const int y0 = std::max(0, top);
    const int x1 = std::min(canvas.width(), left + int(image.width));
    const int y1 = std::min(canvas.height(), top + int(image.height));
    for (int y = y0; y < y1; ++y) {
        const uint8_t *in = image.scanLine(y - top);
        auto *out = reinterpret_cast<QRgb *>(canvas.scanLine(y));
        for (int x = x0; x < x1; ++x) {
            const uint8_t index = in[x - left];
            if (index != transparent)
                out[x] = table[index];
        }
    }
}

} // namespace

// Returns a copy of the frame's layers, topmost first. With a mouth whose overlay exists and is
// not an empty slot, the overlay takes the topmost layer's place, or becomes a new topmost layer
// when it does not replace it or there are no layers. isEmptySlot is only called once an overlay
// is found.
QList<FrameImage> frameLayers(const Frame &frame, std::optional<MouthShape> mouth,
                              const std::function<bool(uint32_t index)> &isEmptySlot)
{
    QList<FrameImage> layers = frame.images;
    if (!mouth)
        return layers;
    const MouthOverlay *overlay = frame.overlay(*mouth);
    // An overlay of an empty image slot means "no mouth picture": the frame
    // stays as it is.
    if (!overlay || isEmptySlot(overlay->imageIndex))
        return layers;
    const FrameImage mouthLayer{overlay->imageIndex, overlay->x, overlay->y};
    if (overlay->replacesTopImage && !layers.isEmpty())
        layers.first() = mouthLayer;
    else
        layers.prepend(mouthLayer);
    return layers;
}

ErrorOr<QImage> renderFrame(const CharacterInfo &info, const Frame &frame, const ImageProvider &images,
                            std::optional<MouthShape> mouth)
{
    // Checked before the QImage is made, so a header cannot ask for more than 4096 x 4096 ARGB32
    // pixels, 64 MiB.
    if (info.width > MaxFrameSide || info.height > MaxFrameSide)
        return error(QStringLiteral("a character of %1 x %2 pixels is too large to draw")
                                .arg(info.width)
                                .arg(info.height));
    QImage canvas(info.width, info.height, QImage::Format_ARGB32);
    // A zero side returns the resulting null QImage as a success, ahead of the null check that
    // would otherwise report it as a failed allocation.
    if (info.width == 0 || info.height == 0)
        return canvas;
    if (canvas.isNull())
        return error(QStringLiteral("cannot make a picture of %1 x %2 pixels").arg(info.width).arg(info.height));
    canvas.fill(Qt::transparent);
    const ColorTable table = colorTable(info);

    // A provider error counts as not empty, so the overlay is kept and the same error is returned
    // when its layer is drawn.
    auto isEmptySlot = [&](uint32_t index) {
        const auto image = images(index);
        return image.hasValue() && (*image)->isEmpty();
    };
    const QList<FrameImage> layers = frameLayers(frame, mouth, isEmptySlot);
    // The first frame image is the topmost layer, so draw from the last.
    for (auto it = layers.crbegin(); it != layers.crend(); ++it) {
        // The first image that cannot be provided ends the render with its error; layers already
        // drawn are discarded.
        const auto image = images(it->imageIndex);
        if (image.isError())
            return image.error();
        drawLayer(canvas, **image, it->x, it->y, table, info.transparentIndex);
    }
    return canvas;
}

ErrorOr<QImage> renderFrame(const CharacterData &character, const Animation &animation, int frameIndex,
                            std::optional<MouthShape> mouth)
{
    if (frameIndex < 0 || frameIndex >= animation.frames.size())
        return error(QStringLiteral("animation \"%1\" has no frame %2").arg(animation.name).arg(frameIndex));
    static const Image kEmpty;
    // The index must exist and a stored image's buffer must be exactly stride() x height bytes, so
    // drawLayer's scan lines stay inside it; an empty slot maps to the shared static empty Image.
    const ImageProvider provider = [&](uint32_t index) -> ErrorOr<std::shared_ptr<const Image>> {
        if (index >= uint32_t(character.images.size()))
            return error(QStringLiteral("image %1 does not exist").arg(index));
        const ImageEntry &entry = character.images[qsizetype(index)];
        if (entry.image && entry.image->pixels.size() != entry.image->stride() * entry.image->height)
            return error(QStringLiteral("image %1 holds %2 bytes where %3 were expected")
                                    .arg(index)
                                    .arg(entry.image->pixels.size())
                                    .arg(entry.image->stride() * entry.image->height));
        // Non-owning: the character outlives the rendering.
        return std::shared_ptr<const Image>(std::shared_ptr<const Image>(), entry.image ? &*entry.image : &kEmpty);
    };
    return renderFrame(character.info, animation.frames[frameIndex], provider, mouth);
}

ErrorOr<QImage> decodeDib(QByteArrayView dib, const char *what)
{
    binary::Reader reader(dib, FormatName);
    auto failure = [&](const QString &text) {
        return error(QStringLiteral("%1: %2").arg(QLatin1String(what), text));
    };
    // All fixed header fields are read before any is checked, so a buffer too short for them fails
    // on reading.
    TRY_ASSIGN(const uint32_t headerSize, reader.u32(what));
    TRY_ASSIGN(const int32_t width, reader.i32(what));
    TRY_ASSIGN(const int32_t rawHeight, reader.i32(what));
    RETURN_IF_ERROR(reader.u16(what)); // planes
    TRY_ASSIGN(const uint16_t bitCount, reader.u16(what));
    TRY_ASSIGN(const uint32_t compression, reader.u32(what));
    RETURN_IF_ERROR(reader.skip(12, what)); // image size and resolution
    TRY_ASSIGN(const uint32_t colorsUsed, reader.u32(what));
    if (headerSize < DibHeaderSize)
        return failure(QStringLiteral("bitmap header of %1 bytes is too short").arg(headerSize));
    if (compression != 0)
        return failure(QStringLiteral("compressed bitmaps are not supported"));
    // Sides are limited to 256 pixels, which keeps the row bytes asked for later small; a negative
    // height marks a top-down bitmap.
    if (width <= 0 || width > MaxDibSide || rawHeight == 0 || rawHeight < -MaxDibSide || rawHeight > MaxDibSide)
        return failure(QStringLiteral("bitmap of %1 x %2 pixels is not an icon").arg(width).arg(rawHeight));
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return failure(QStringLiteral("bitmaps of %1 bits a pixel are not supported").arg(bitCount));
    // A second reader over the same bytes, moved past the declared header size, because the colour
    // table follows the header whatever its length.
    binary::Reader body(dib, FormatName, 0);
    RETURN_IF_ERROR(body.skip(headerSize, what));

    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    std::array<QRgb, 256> colors;
    colors.fill(0xFF000000u);
    if (bitCount <= 8) {
        // A zero colorsUsed means the full table for the depth, 16 entries at 4 bits; indices past
        // the entries read draw opaque black from the fill above.
        const uint32_t count = colorsUsed != 0 ? colorsUsed : (1u << bitCount);
        if (count > 256)
            return failure(QStringLiteral("colour table of %1 entries is too long").arg(count));
        TRY_ASSIGN(const QByteArrayView table, body.bytes(qint64(count) * 4, what));
        for (uint32_t i = 0; i < count; ++i)
            colors[i] = qRgb(uint8_t(table[4 * i + 2]), uint8_t(table[4 * i + 1]), uint8_t(table[4 * i]));
    }
    // Rows are padded to whole 32-bit words: 16 pixels at 4 bits give (64 + 31) / 32 * 4 = 8
    // bytes.
    const qint64 stride = ((qint64(width) * bitCount + 31) / 32) * 4;
    TRY_ASSIGN(const QByteArrayView rows, body.bytes(stride * height, what));

    QImage result(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const uint8_t *>(rows.data()) + stride * (topDown ? y : height - 1 - y);
        auto *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // In 1- and 4-bit rows the leftmost pixel sits in the high bits of its byte; 24- and
            // 32-bit pixels are blue, green, red, the fourth 32-bit byte is ignored, and every
            // result pixel is opaque.
            switch (bitCount) {
            case 1: out[x] = colors[(row[x / 8] >> (7 - x % 8)) & 1]; break;
            case 4: out[x] = colors[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]; break;
            case 8: out[x] = colors[row[x]]; break;
            case 24: out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
            default: out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
            }
        }
    }
    return result;
}

ErrorOr<QImage> renderTrayIcon(const TrayIcon &icon)
{
    TRY_ASSIGN(QImage colors, decodeDib(icon.colorDib, "tray icon colours"));
    TRY_ASSIGN(const QImage mask, decodeDib(icon.maskDib, "tray icon mask"));
    // Where the AND mask is set the screen shows through.
    for (int y = 0; y < colors.height(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(colors.scanLine(y));
        // A mask smaller than the colour bitmap leaves uncovered pixels opaque; a covered pixel
        // whose mask colour is lighter than mid-grey becomes fully transparent.
        const auto *bits = y < mask.height() ? reinterpret_cast<const QRgb *>(mask.constScanLine(y)) : nullptr;
        for (int x = 0; x < colors.width(); ++x)
            if (bits && x < mask.width() && qGray(bits[x]) > 127)
                out[x] = 0;
    }
    return colors;
}

TrayIcon makeTrayIcon(const QImage &source)
{
    static constexpr QRgb Colors[16] = {
        0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
        0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
    };
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    // Writes a 40-byte uncompressed header with a positive height, so both bitmaps are bottom-up,
    // and 'colorCount' table entries; the last field stays zero.
    auto header = [&](QByteArray &out, uint16_t bits, uint32_t colorCount, uint32_t imageSize) {
        const auto put32 = [&out](uint32_t v) { binary::append32(out, v); };
        const auto put16 = [&out](uint16_t v) { binary::append16(out, v); };
        put32(DibHeaderSize);
        put32(uint32_t(width));
        put32(uint32_t(height));
        put16(1);
        put16(bits);
        put32(0);
        put32(imageSize);
        put32(0);
        put32(0);
        put32(colorCount);
        put32(0);
    };
    // Row sizes padded to 32 bits: for 16 pixels, 8 bytes of 4-bit colour and 4 bytes of mask.
    const int colorStride = ((width * 4 + 31) / 32) * 4;
    const int maskStride = ((width + 31) / 32) * 4;

    TrayIcon icon;
    header(icon.colorDib, 4, 16, uint32_t(colorStride * height));
    for (QRgb c : Colors) {
        icon.colorDib.append(char(qBlue(c)));
        icon.colorDib.append(char(qGreen(c)));
        icon.colorDib.append(char(qRed(c)));
        icon.colorDib.append('\0');
    }
    header(icon.maskDib, 1, 2, uint32_t(maskStride * height));
    icon.maskDib.append(QByteArray("\0\0\0\0\xFF\xFF\xFF\0", 8));

    // Rows are appended from the image's bottom line up, matching the bottom-up headers.
    for (int y = height - 1; y >= 0; --y) { // bottom-up
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        QByteArray colorRow(colorStride, '\0');
        QByteArray maskRow(maskStride, '\0');
        for (int x = 0; x < width; ++x) {
            int nearest = 0;
            // Pixels with alpha below 128 set their mask bit, most significant bit first, and keep
            // colour index 0; the others take the Colors entry nearest by squared RGB distance,
            // ties keeping the lower index.
            if (qAlpha(row[x]) < 128) {
                maskRow[x / 8] = char(maskRow[x / 8] | (0x80 >> (x % 8)));
            } else {
                int best = INT_MAX;
                for (int i = 0; i < 16; ++i) {
                    const int dr = qRed(row[x]) - qRed(Colors[i]);
                    const int dg = qGreen(row[x]) - qGreen(Colors[i]);
                    const int db = qBlue(row[x]) - qBlue(Colors[i]);
                    const int distance = dr * dr + dg * dg + db * db;
                    if (distance < best) {
                        best = distance;
                        nearest = i;
                    }
                }
            }
            // Even columns fill the high nibble and odd ones the low, the order decodeDib reads
            // 4-bit rows in.
            colorRow[x / 2] = char(colorRow[x / 2] | (x % 2 ? nearest : nearest << 4));
        }
        icon.colorDib.append(colorRow);
        icon.maskDib.append(maskRow);
    }
    return icon;
}

} // namespace acs
