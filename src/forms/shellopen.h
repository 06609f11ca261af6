#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace forms {

// Hands an address (a web page or a mailto: address) to the user's browser or
// mail program. Returns at once and the calling window stays usable. When the
// system has no program for the address, a message box over window says so.
// Only the program's own fixed addresses are ever passed here.
void openAddress(const QString &address, QWidget *window = nullptr);

// The message shown when nothing could open address.
QString noProgramMessage(const QString &address);

// Tests record the addresses instead of starting a browser.
using AddressOpener = std::function<void(const QString &address)>;
void setAddressOpener(AddressOpener opener);

} // namespace forms
