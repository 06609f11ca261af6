#pragma once

namespace forms {
class Form;
}

// Loads the quiz module from the program's private library folder and creates
// the quiz window from it. When the module cannot be loaded, says so in a
// message box that names the file and the reason, and returns nothing.
forms::Form *loadQuizWindow();
