// The quiz window as a loadable module. Only the quiz window needs the
// character engine, speech, sound, the Jet reader, the learner's record and
// its charts; keeping them in this module lets the program paint its terms
// window without loading any of their libraries, and load them when the user
// accepts the terms. The libraries the program and the quiz share (forms,
// appearance, binary) are shared libraries of their own, so the process
// holds one copy of each.
#include "quiz/quizmodule.h"
#include "quiz/quizwindow.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT forms::Form *parlentaCreateQuizWindow()
{
    return quiz::createQuizWindow();
}
