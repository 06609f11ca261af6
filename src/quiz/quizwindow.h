#pragma once

namespace forms {
class Form;
}

namespace quiz {

// A new quiz window, not yet loaded or shown, with the speech engine chosen
// from the settings (the user's own file overrides the program's defaults)
// before its character first speaks.
forms::Form *createQuizWindow();

} // namespace quiz
