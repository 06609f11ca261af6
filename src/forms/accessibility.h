#pragma once

namespace forms {

// Gives the program's controls what a screen reader needs to use them:
// - a picture box used as a button is a push button whose Press action runs
//   its click, named by its word;
// - a link label is a link whose Press and Jump actions open its address;
// - a notice is a notification, named by its text;
// - a one-line box reads its text as one piece;
// - a window is a frame (a dialog where it says so, and every message box)
//   named by its caption;
// - check boxes and option buttons toggle through the same click as the
//   mouse and Space, so their click handlers run once whichever way the
//   user changes them.
// Safe to call more than once; every window calls it when it is created.
void installAccessibility();

} // namespace forms
