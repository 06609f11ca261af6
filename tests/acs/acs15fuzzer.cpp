// libFuzzer target for Agent 1.5 character files. The first byte chooses what
// the rest is:
//  - even: a whole file, container and all;
//  - odd: the decoded streams themselves, "char.acf" then "anim1.aaf",
//    "anim2.aaf", ... separated by Separator, which are compressed and put into
//    a sound compound document here, so that the fuzzer reaches the character
//    and animation records without first having to find a valid container and
//    compressed block.
// The character is then used as the engine uses it: every image and region
// decoded, every sound decoded as the sound player does, every frame rendered
// with every mouth shape and every branch followed. Every failure must be a
// clean error.

#include "acs15testcharacter.h"

#include "acs/acsfile.h"
#include "acs/acssound.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

constexpr char Separator[] = "\x00SEP\x00";

QByteArray fromStreams(QByteArrayView input)
{
    const QByteArrayView separator(Separator, 5);
    QList<std::pair<QString, QByteArray>> streams;
    qsizetype start = 0;
    for (int index = 0; index < 64; ++index) {
        const qsizetype end = input.indexOf(separator, start);
        const QByteArray piece = input.sliced(start, (end < 0 ? input.size() : end) - start).toByteArray();
        if (index == 0)
            streams.append({QStringLiteral("char.acf"), acs15test::Character::storedCharacter(piece)});
        else
            streams.append({QStringLiteral("anim%1.aaf").arg(index), acs15test::Character::storedAnimation(piece)});
        if (end < 0)
            break;
        start = end + separator.size();
    }
    return compoundtest::document(streams);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView input(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    // The built container holds one sector of sector table: 128 sectors.
    if (data[0] % 2 == 1 && input.size() > 40000)
        return 0;
    const QByteArray bytes = data[0] % 2 == 0 ? input.toByteArray() : fromStreams(input);
    auto file = acs::CharacterFile::fromData(bytes);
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
            for (const acs::Branch &branch : animation.frames[f].branches)
                (void)file->renderFrame(animation, branch.frameIndex);
            (void)file->renderFrame(animation, f);
            for (const acs::MouthOverlay &overlay : animation.frames[f].overlays)
                (void)file->renderFrame(animation, f, overlay.shape);
        }
    (void)file->info().name();
    return 0;
}
