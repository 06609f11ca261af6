/*
 * Implements the lookups and pixel helpers of the character model. Localized texts are found by a
 * four-step fallback shared by the whole-entry lookup and the per-field getters. Images convert
 * top-down index rows into the stored bottom-up, four-byte-padded layout, and derive their banded
 * opaque region through scanLine.
 */
#include "acs/acstypes.h"

#include <algorithm>
#include <cstring>

namespace acs {

namespace {

// Windows language IDs keep the primary language in the low ten bits.
constexpr uint16_t PrimaryLanguageMask = 0x03FF;

// Tries, in order, an exact ID, the same primary language, English, then any entry, each pass
// keeping only entries that 'usable' accepts. Asking for 0x0C07 with entries 0x0409 and 0x0407
// matches 0x0407 in the second pass, since both mask to 0x07.
template<typename Pick>
const LocalizedInfo *findLocalized(const QList<LocalizedInfo> &list, uint16_t languageId, Pick usable)
{
    for (const LocalizedInfo &entry : list)
        if (entry.languageId == languageId && usable(entry))
            return &entry;
    for (const LocalizedInfo &entry : list)
        if ((entry.languageId & PrimaryLanguageMask) == (languageId & PrimaryLanguageMask) && usable(entry))
            return &entry;
    for (const LocalizedInfo &entry : list)
        if ((entry.languageId & PrimaryLanguageMask) == EnglishLanguage && usable(entry))
            return &entry;
    for (const LocalizedInfo &entry : list)
        if (usable(entry))
            return &entry;
    return nullptr;
}

// Because 'usable' rejects empty texts, each field falls back on its own: a name may come from one
// entry and the description from another. The result is an empty string when no entry has the
// field.
template<typename Field>
QString localizedField(const QList<LocalizedInfo> &list, uint16_t languageId, Field field)
{
    const LocalizedInfo *entry
        = findLocalized(list, languageId, [&](const LocalizedInfo &e) { return !field(e).isEmpty(); });
    return entry ? field(*entry) : QString();
}

} // namespace

const LocalizedInfo *CharacterInfo::localizedInfo(uint16_t languageId) const
{
    // Accepts every entry, so the result is nullptr only when the list is empty.
    return findLocalized(localized, languageId, [](const LocalizedInfo &) { return true; });
}

QString CharacterInfo::name(uint16_t languageId) const
{
    return localizedField(localized, languageId, [](const LocalizedInfo &e) { return e.name; });
}

QString CharacterInfo::description(uint16_t languageId) const
{
    return localizedField(localized, languageId, [](const LocalizedInfo &e) { return e.description; });
}

QString CharacterInfo::extraData(uint16_t languageId) const
{
    return localizedField(localized, languageId, [](const LocalizedInfo &e) { return e.extraData; });
}

// When state names repeat, the first match wins.
QStringList CharacterInfo::stateAnimations(const QString &state) const
{
    for (const State &entry : states)
        if (entry.name.compare(state, Qt::CaseInsensitive) == 0)
            return entry.animations;
    return {};
}

const MouthOverlay *Frame::overlay(MouthShape shape) const
{
    for (const MouthOverlay &entry : overlays)
        if (entry.shape == shape)
            return &entry;
    return nullptr;
}

// Input row y goes to stored row height-1-y; padding bytes and any rows the input is too short to
// fill in full stay zero. With width 5 and height 2 the buffer is 16 bytes and input row 0 lands
// at offset 8.
Image Image::fromTopDown(int width, int height, QByteArrayView indices)
{
    Image image;
    image.width = uint16_t(width);
    image.height = uint16_t(height);
    const qsizetype stride = strideFor(width);
    image.pixels = QByteArray(stride * height, '\0');
    for (int y = 0; y < height && qsizetype(y + 1) * width <= indices.size(); ++y)
        std::memcpy(image.pixels.data() + (height - 1 - y) * stride, indices.data() + qsizetype(y) * width,
                    size_t(width));
    return image;
}

Region Image::opaqueRegion(int transparentIndex) const
{
    // Windows keeps regions "y-x banded": the runs of each row, rows with the
    // same runs merged into one band.
    Region region;
    // Runs are half-open pairs [left, right) of one row; bandRuns holds those of the band being
    // grown.
    QList<QPair<int, int>> bandRuns;
    QList<QPair<int, int>> runs;
    int bandTop = -1;
    int bandBottom = -1;
    // Turns each run of the band into a QRect, whose right and bottom are inclusive, hence the -1
    // on both.
    auto flush = [&]() {
        for (const auto &run : bandRuns)
            region.rects.append(QRect(QPoint(run.first, bandTop), QPoint(run.second - 1, bandBottom - 1)));
    };
    for (int y = 0; y < height; ++y) {
        runs.clear();
        const uint8_t *row = scanLine(y);
        for (int x = 0; x < width;) {
            if (row[x] == transparentIndex) {
                ++x;
                continue;
            }
            const int left = x;
            while (x < width && row[x] != transparentIndex)
                ++x;
            runs.append({left, x});
        }
        if (runs.isEmpty())
            continue;
        // A row extends the band only if it directly follows it and has identical runs. A fully
        // transparent row in between leaves bandBottom behind y, so the next opaque row starts a
        // new band.
        if (bandBottom == y && runs == bandRuns) {
            bandBottom = y + 1;
            continue;
        }
        if (bandTop >= 0)
            flush();
        bandRuns = runs;
        bandTop = y;
        bandBottom = y + 1;
    }
    if (bandTop >= 0)
        flush();
    // The bound is the union of all rectangles; when no pixel is opaque it is the empty
    // QRect(0,0,0,0).
    if (!region.rects.isEmpty()) {
        int left = region.rects.first().left(), top = region.rects.first().top();
        int right = region.rects.first().right(), bottom = region.rects.first().bottom();
        for (const QRect &r : region.rects) {
            left = std::min(left, r.left());
            top = std::min(top, r.top());
            right = std::max(right, r.right());
            bottom = std::max(bottom, r.bottom());
        }
        region.bound = QRect(QPoint(left, top), QPoint(right, bottom));
    } else {
        region.bound = QRect(0, 0, 0, 0);
    }
    return region;
}

bool Image::operator==(const Image &other) const
{
    // Row padding holds arbitrary bytes in real files: compare the pixels only.
    if (width != other.width || height != other.height)
        return false;
    // Buffers of different sizes count as unequal before any row is read through scanLine.
    if (pixels.size() != other.pixels.size())
        return false;
    for (int y = 0; y < height; ++y)
        if (std::memcmp(scanLine(y), other.scanLine(y), width) != 0)
            return false;
    return true;
}

} // namespace acs
