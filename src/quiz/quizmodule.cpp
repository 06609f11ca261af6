// The quiz window as a loadable module. The quiz window is the only one that
// needs the character engine, speech, sound and the Jet reader; keeping them
// in this module lets the program show its terms window without loading any
// of them, and load them when the user accepts the terms.
#include "forms/programfolder.h"
#include "quiz/frmflash.h"
#include "quiz/quizmodule.h"
#include "speech/speechsynthesizer.h"

extern "C" Q_DECL_EXPORT forms::Form *parlentaCreateQuizWindow()
{
    // The speech engine is chosen before the quiz window's character speaks.
    speech::SpeechSynthesizer::setEngineChoiceFromSettings(forms::programPath(QStringLiteral("\\parlenta.ini")));
    return new frmFlash;
}
