#pragma once

#include "acs/acserror.h"
#include "acs/acstypes.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace acs {

// An Agent 2.0 character file (.acs), or an Agent 1.5 one, read into the same
// character (see acs15file.h). Opening reads the whole file into memory once
// and checks the header, the character info and every animation; afterwards
// nothing is read from the file again, so a file changed while in use changes
// nothing. Images and sounds are decoded from those bytes on first use; images
// are kept in a cache bounded by setImageCacheLimit() (images still referenced
// elsewhere stay alive). Copies share the bytes and the cache. All methods are
// safe to call from several threads.
class CharacterFile
{
public:
    static ErrorOr<CharacterFile> open(const QString &path);
    static ErrorOr<CharacterFile> fromData(QByteArray data);

    // Of the file read, whichever its kind.
    qsizetype fileSize() const;
    const CharacterInfo &info() const;

    const QList<Animation> &animations() const;
    // Case-insensitive; -1 or nullptr when there is none.
    int animationIndex(const QString &name) const;
    const Animation *animation(const QString &name) const;

    int imageCount() const;
    // False for an empty slot of the image list, which draws nothing.
    bool hasImage(int index) const;
    // The decoded image; an empty Image for an empty slot.
    ErrorOr<std::shared_ptr<const Image>> image(int index) const;
    ErrorOr<Region> region(int index) const;
    uint32_t imageChecksum(int index) const;

    int soundCount() const;
    // The RIFF WAVE file of a sound, trimmed to its RIFF chunk.
    ErrorOr<QByteArray> sound(int index) const;
    uint32_t soundChecksum(int index) const;

    // The frame composited from its images into a width() x height() ARGB32
    // picture, transparent where nothing or the transparent index is drawn,
    // with the overlay for 'mouth' when the frame has one.
    ErrorOr<QImage> renderFrame(const Animation &animation, int frameIndex,
                                std::optional<MouthShape> mouth = std::nullopt) const;
    ErrorOr<QImage> renderFrame(int animationIndex, int frameIndex,
                                std::optional<MouthShape> mouth = std::nullopt) const;
    // A null QImage when the character has no tray icon.
    ErrorOr<QImage> trayIcon() const;

    // Everything decoded, ready to change and write back.
    ErrorOr<CharacterData> toData() const;

    void setImageCacheLimit(qsizetype bytes);
    qsizetype imageCacheBytes() const;
    // Drops the decoded images (and an Agent 1.5 file's decoded stream).
    void clearImageCache();

private:
    struct Private;
    explicit CharacterFile(std::shared_ptr<Private> d);
    std::shared_ptr<Private> d;
};

// Reads an uncompressed region (a RGNDATA list of rectangles); 'at' is where it
// lies, and 'format' what starts the message, for messages.
ErrorOr<Region> parseRegionData(QByteArrayView bytes, qint64 at, QLatin1StringView format = FormatName);

} // namespace acs
