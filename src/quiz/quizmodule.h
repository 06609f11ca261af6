#pragma once

// The quiz module's one entry point, looked up by name when the module has
// been loaded: it creates a new quiz window, not yet loaded or shown.
namespace forms {
class Form;
}

inline constexpr char QuizModuleName[] = "parlenta-quiz";
inline constexpr char QuizModuleEntry[] = "parlentaCreateQuizWindow";
using CreateQuizWindow = forms::Form *(*)();
