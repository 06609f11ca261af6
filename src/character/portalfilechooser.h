#pragma once

#include <QString>

class QWidget;

namespace character {

// The desktop's own open-file dialog, asked for through the desktop portal
// on the session bus, as a sandboxed or a screen-reader user's desktop
// expects. It is the desktop's dialog, so it reads as every other dialog
// there does.
struct PortalChoice
{
    enum class Outcome { Chosen, Cancelled, Unavailable };
    Outcome outcome = Outcome::Unavailable;
    QString path; // the chosen file, when chosen
};

// Asks the portal for one existing file below folder whose name matches
// pattern ("*.acs"), offered under filterName. Waits for the user's answer
// without taking the program's keyboard or mouse input, as a modal dialog.
// Unavailable when no portal runs on the session bus, it offers no file
// chooser, or it ends without an answer: the caller then asks in a dialog
// of its own.
PortalChoice chooseFileThroughPortal(QWidget *parent, const QString &folder, const QString &filterName,
                                     const QString &pattern);

} // namespace character
