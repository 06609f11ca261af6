#pragma once

#include <QString>

#include <functional>

namespace forms {

// Hands an address (a web page or a mailto: address) to the user's browser or
// mail program. Returns at once; whether it could be opened is not reported,
// and the calling window stays usable. Only the program's own fixed addresses
// are ever passed here.
void openAddress(const QString &address);

// Tests record the addresses instead of starting a browser.
using AddressOpener = std::function<void(const QString &address)>;
void setAddressOpener(AddressOpener opener);

} // namespace forms
