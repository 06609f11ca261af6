#pragma once

class frmCFonts;

namespace appearance {

// Gives the colour palette of the fonts and colours window to a screen
// reader: a list whose 455 items are the swatches, each named by its colour,
// described by its "#RRGGBB" text, and picked by its Press action exactly as a
// click picks it. Safe to call more than once.
void installPaletteAccessibility();

// Tells a listening screen reader that the keyboard's swatch has moved.
void announceCurrentSwatch(frmCFonts *window);

} // namespace appearance
