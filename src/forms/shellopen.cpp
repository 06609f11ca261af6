#include "forms/shellopen.h"

#include <QDesktopServices>
#include <QUrl>

namespace forms {

namespace {
AddressOpener &opener()
{
    static AddressOpener current;
    return current;
}
} // namespace

void openAddress(const QString &address)
{
    if (opener()) {
        opener()(address);
        return;
    }
    // On Linux this starts xdg-open detached, so the window never waits.
    QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

void setAddressOpener(AddressOpener newOpener)
{
    opener() = std::move(newOpener);
}

} // namespace forms
