#pragma once

#include <QtGlobal>

class QWidget;

// Small steps shared by the appearance windows.
namespace appearance {

// A window's own back colour. Only the window's background role is set, so
// its buttons, lists and text boxes keep their usual colours.
void setWindowBackColor(QWidget *window, quint32 color);

// Centres a window on the quiz window that opens it, or on the screen when
// the quiz window is not shown.
void centreOnOwner(QWidget *window);

} // namespace appearance
