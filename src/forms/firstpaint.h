#pragma once

class QWidget;

namespace forms {

// For the start-up benchmark: when PARLENTA_EXIT_AT_FIRST_PAINT is set, the
// program writes "first-paint SECONDS" (the monotonic clock once the window's
// first paint has been handed to the screen) to standard output and ends at
// once. Without the variable this does nothing.
void exitAtFirstPaintIfAsked(QWidget *window);

} // namespace forms
