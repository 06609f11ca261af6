#pragma once

// The quiz module's one entry point, looked up by name once the program has
// loaded the module: it creates a new quiz window, not yet loaded or shown.
namespace forms {
class Form;
}

inline constexpr char QuizModuleName[] = "parlenta-quiz";
inline constexpr char QuizModuleEntry[] = "parlentaCreateQuizWindow";
using CreateQuizWindow = forms::Form *(*)();
