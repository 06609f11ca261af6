#pragma once

// Layout of page 0 of a Jet file (the database definition page), shared by
// the reader and the writer. Sources: mdbtools' HACKING.md and our own notes
// on Jet 4 files.

#include <QtGlobal>

#include <array>

namespace jet::headerlayout {

inline constexpr qsizetype kJet3PageSize = 2048;
inline constexpr qsizetype kJet4PageSize = 4096;

inline constexpr std::array<quint8, 4> kSignature = {0x00, 0x01, 0x00, 0x00};
inline constexpr qsizetype kEngineNameOffset = 0x04;
// Each name is followed by a zero byte, which sizeof counts.
inline constexpr char kJetEngineName[] = "Standard Jet DB";
inline constexpr char kAceEngineName[] = "Standard ACE DB";
inline constexpr qsizetype kVersionOffset = 0x14;
inline constexpr quint8 kVersionJet3 = 0;
inline constexpr quint8 kVersionJet4 = 1;

// An RC4 keystream of a fixed key masks the region from kMaskStart: 126 bytes
// in Jet 3 and 128 in Jet 4. Everything below lies inside it.
inline constexpr qsizetype kMaskStart = 0x18;
inline constexpr qsizetype kJet3MaskLength = 126;
inline constexpr qsizetype kJet4MaskLength = 128;
inline constexpr std::array<quint8, 4> kMaskKey = {0xC7, 0xDA, 0x39, 0x6B};

inline constexpr qsizetype kCodePageOffset = 0x3C;
// A non-zero database key means every page after the first is encrypted.
inline constexpr qsizetype kDatabaseKeyOffset = 0x3E;
inline constexpr qsizetype kPasswordOffset = 0x42;
// Jet 3: up to 20 code-page bytes; Jet 4: up to 20 UTF-16 code units, masked
// again with the whole-day part of the creation date.
inline constexpr qsizetype kJet3PasswordLength = 20;
inline constexpr qsizetype kJet4PasswordLength = 40;
inline constexpr qsizetype kEngineBuildOffset = 0x6A;
inline constexpr qsizetype kSortOrderOffset = 0x6E;
// An OLE date (days since 1899-12-30) as an IEEE 754 double.
inline constexpr qsizetype kCreationDateOffset = 0x72;

// Page 2 holds the definition of the system catalog; a file needs at least
// pages 0 to 2 before anything can be looked up in it.
inline constexpr qsizetype kCatalogPage = 2;
inline constexpr quint8 kTableDefinitionPageType = 0x02;

} // namespace jet::headerlayout
