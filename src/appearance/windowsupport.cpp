/*
 * Centres an appearance window on the window the window registry finds offering QuizLooks.
 */
#include "appearance/windowsupport.h"

#include "appearance/quizlooks.h"
#include "forms/form.h"
#include "forms/windowregistry.h"

namespace appearance {

void centreOnOwner(forms::Form *window)
{
    window->centreOn(forms::WindowRegistry::instance().windowOffering<QuizLooks>());
}

} // namespace appearance
