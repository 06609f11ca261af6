#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// The module CFonts: the program's fixed list of 455 named colours, from
// which the fonts and colours window picks the quiz text's colours.
namespace CFonts {

inline constexpr int ColorCount = 455;

// The texts point into the program's fixed list.
struct ColorEntry
{
    const char *name = nullptr;
    // "#RRGGBB" in upper-case hexadecimal digits.
    const char *hexText = nullptr;
    // The colour (0x00BBGGRR) that the entry's palette swatch really shows,
    // read back from the drawn swatch; empty until the palette is drawn.
    std::optional<quint32> shownColor;
};

// Entries are addressed by index 0 to 454. Every look-up outside that range
// fails: it reads nothing (an empty result) or writes nothing (false).
class NamedColorTable
{
public:
    bool isFilled() const { return m_filled; }

    std::optional<QString> name(int index) const;
    std::optional<QString> hexText(int index) const;
    // Empty both for an index out of range and for a colour not yet drawn.
    std::optional<quint32> shownColor(int index) const;
    bool setShownColor(int index, quint32 color);

    static bool isValidIndex(int index) { return index >= 0 && index < ColorCount; }

private:
    friend void FillColorTable();

    std::array<ColorEntry, ColorCount> m_entries;
    bool m_filled = false;
};

// The one table of the program; it lasts for the whole run and is empty
// until FillColorTable first runs.
extern NamedColorTable ColorTable;

// Writes the name and hex text of every entry, in index order; the shown
// colours are left as they are. Every run writes the same content.
void FillColorTable();

// The colour value (red + 256 * green + 65536 * blue) of a "#RRGGBB" text,
// or empty when the text is not of that form.
std::optional<quint32> colorValueOfHexText(const QString &hexText);

} // namespace CFonts
