#pragma once

// RC4, which Jet lays over part of the header page and, in an encrypted
// database, over every later page.

#include <array>
#include <cstddef>
#include <cstdint>

namespace jet {

using Rc4Key = std::array<std::uint8_t, 4>;
// The key made of a 32-bit value's little-endian bytes.
Rc4Key rc4Key(std::uint32_t value);

// XORs data with the RC4 keystream of a 4-byte key; applying it twice
// restores the data.
void rc4Xor(const Rc4Key &key, char *data, std::ptrdiff_t size);

} // namespace jet
