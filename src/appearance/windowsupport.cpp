#include "appearance/windowsupport.h"

#include "forms/form.h"
#include "forms/windowregistry.h"

namespace appearance {

void centreOnOwner(forms::Form *window)
{
    window->centreOn(forms::WindowRegistry::instance().find(QStringLiteral("frmFlash")));
}

} // namespace appearance
