#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace forms {

inline constexpr char ProgramTitle[] = "Parlenta";

// Shows a message with an OK button only and the program's title in its
// caption, and waits until the user has read it.
void MsgBox(QWidget *parent, const QString &text);

// Tests replace the modal box with a function that records the text.
// An empty function restores the real box.
using MessageBoxHandler = std::function<void(const QString &text)>;
void setMessageBoxHandler(MessageBoxHandler handler);

} // namespace forms
