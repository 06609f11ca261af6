#pragma once

namespace forms {
class Form;
}

// Small steps shared by the appearance windows.
namespace appearance {

// Centres a window on the quiz window that opens it, or on the screen when
// the quiz window is not shown.
void centreOnOwner(forms::Form *window);

} // namespace appearance
