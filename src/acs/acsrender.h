#pragma once

#include "acs/acserror.h"
#include "acs/acstypes.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>

namespace acs {

// Hands out the image of an image-list index, or fails.
using ImageProvider = std::function<ErrorOr<std::shared_ptr<const Image>>(uint32_t index)>;

// The images drawn for a frame, topmost first: the frame's images, with the
// overlay for 'mouth' (if the frame has one and its image slot is not empty)
// replacing the first image or added on top.
QList<FrameImage> frameLayers(const Frame &frame, std::optional<MouthShape> mouth,
                              const std::function<bool(uint32_t index)> &isEmptySlot);

// Composites a frame into a info.width x info.height ARGB32 picture: layers from
// the last frame image to the first (the first is topmost), pixels of the
// transparent index skipped, clipped to the frame. With a mouth shape the frame's
// overlay for it replaces the top image or is drawn over everything.
ErrorOr<QImage> renderFrame(const CharacterInfo &info, const Frame &frame, const ImageProvider &images,
                            std::optional<MouthShape> mouth = std::nullopt);

// The same for a character held in memory.
ErrorOr<QImage> renderFrame(const CharacterData &character, const Animation &animation, int frameIndex,
                            std::optional<MouthShape> mouth = std::nullopt);

// The tray icon as an ARGB32 picture, transparent where its mask says so.
ErrorOr<QImage> renderTrayIcon(const TrayIcon &icon);

// A packed DIB (BITMAPINFOHEADER, colour table, rows) as a 32-bit picture;
// 1, 4, 8, 24 and 32 bits a pixel, uncompressed.
ErrorOr<QImage> decodeDib(QByteArrayView dib, const char *what);

// The reverse, for writing tray icons: a 4-bit colour DIB (16 colours of the
// icon, nearest match) and a 1-bit AND mask from the alpha channel.
TrayIcon makeTrayIcon(const QImage &icon);

} // namespace acs
