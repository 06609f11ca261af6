// libFuzzer target: a character's sound, decoded as the sound player decodes
// it, from arbitrary bytes. Every failure must be a clean error, and no input
// may make it allocate without bound.

#include "acs/acssound.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void)acs::decodeWave(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
