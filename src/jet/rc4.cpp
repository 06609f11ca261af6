/*
 * RC4 with a 4-byte key: rc4Key lays a 32-bit value out little-endian, and rc4Xor rebuilds the
 * state on every call, so each call's keystream starts afresh.
 */
#include "jet/rc4.h"

#include <utility>

namespace jet {

Rc4Key rc4Key(std::uint32_t value)
{
    return {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16), std::uint8_t(value >> 24)};
}

void rc4Xor(const Rc4Key &key, char *data, std::ptrdiff_t size)
{
    std::array<std::uint8_t, 256> state{};
    for (int i = 0; i < 256; ++i)
        state[i] = std::uint8_t(i);
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        // The four key bytes repeat across all 256 scheduling steps.
        j = std::uint8_t(j + state[i] + key[i % 4]);
        std::swap(state[i], state[j]);
    }
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    for (std::ptrdiff_t k = 0; k < size; ++k) {
        x = std::uint8_t(x + 1);
        y = std::uint8_t(y + state[x]);
        std::swap(state[x], state[y]);
        data[k] = char(std::uint8_t(data[k]) ^ state[std::uint8_t(state[x] + state[y])]);
    }
}

} // namespace jet
