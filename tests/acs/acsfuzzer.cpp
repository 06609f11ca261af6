// libFuzzer target: open a character file from arbitrary bytes, then decode
// every image, region and sound, render every frame with every mouth shape and
// the tray icon. Every failure must be a clean error.

#include "acs/acsfile.h"
#include "acs/acssound.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto file = acs::CharacterFile::fromData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!file)
        return 0;
    for (int i = 0; i < file->imageCount(); ++i) {
        (void)file->image(i);
        (void)file->region(i);
    }
    for (int i = 0; i < file->soundCount(); ++i)
        if (auto sound = file->sound(i))
            (void)acs::decodeWave(*sound);
    for (const acs::Animation &animation : file->animations())
        for (int f = 0; f < animation.frames.size(); ++f) {
            (void)file->renderFrame(animation, f);
            for (const acs::MouthOverlay &overlay : animation.frames[f].overlays)
                (void)file->renderFrame(animation, f, overlay.shape);
        }
    (void)file->trayIcon();
    (void)file->info().name(0x0411);
    return 0;
}
