#pragma once

// Layout of page 0 of a Jet file (the database definition page), shared by
// the reader and the writer. Sources: mdbtools' HACKING.md and our own notes
// on Jet 4 files.

#include <array>
#include <cstdint>

namespace jet::headerlayout {

inline constexpr int Jet3PageSize = 2048;
inline constexpr int Jet4PageSize = 4096;

inline constexpr std::array<std::uint8_t, 4> Signature = {0x00, 0x01, 0x00, 0x00};
inline constexpr int EngineNameOffset = 0x04;
// Each name is followed by a zero byte, which sizeof counts.
inline constexpr char JetEngineName[] = "Standard Jet DB";
inline constexpr char AceEngineName[] = "Standard ACE DB";
inline constexpr int VersionOffset = 0x14;
inline constexpr std::uint8_t VersionJet3 = 0;
inline constexpr std::uint8_t VersionJet4 = 1;

// An RC4 keystream of a fixed key masks the region from MaskStart: 126 bytes
// in Jet 3 and 128 in Jet 4. Everything below lies inside it.
inline constexpr int MaskStart = 0x18;
inline constexpr int Jet3MaskLength = 126;
inline constexpr int Jet4MaskLength = 128;
inline constexpr std::array<std::uint8_t, 4> MaskKey = {0xC7, 0xDA, 0x39, 0x6B};

inline constexpr int CodePageOffset = 0x3C;
// A non-zero database key means every page after the first is encrypted.
inline constexpr int DatabaseKeyOffset = 0x3E;
inline constexpr int PasswordOffset = 0x42;
// Jet 3: up to 20 code-page bytes; Jet 4: up to 20 UTF-16 code units, masked
// again with the whole-day part of the creation date.
inline constexpr int Jet3PasswordLength = 20;
inline constexpr int Jet4PasswordLength = 40;
inline constexpr int EngineBuildOffset = 0x6A;
inline constexpr int SortOrderOffset = 0x6E;
// An OLE date (days since 1899-12-30) as an IEEE 754 double.
inline constexpr int CreationDateOffset = 0x72;

// Page 2 holds the definition of the system catalog; a file needs at least
// pages 0 to 2 before anything can be looked up in it.
inline constexpr int CatalogPage = 2;
inline constexpr std::uint8_t TableDefinitionPageType = 0x02;

} // namespace jet::headerlayout
