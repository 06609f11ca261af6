// The quiz window as a loadable module. The quiz window is the only one that
// needs the character engine, speech, sound and the Jet reader; keeping them
// in this module lets the program show its terms window without loading any
// of them, and load them when the user accepts the terms.
#include "forms/userfiles.h"
#include "quiz/frmflash.h"
#include "quiz/quizmodule.h"
#include "speech/speechsynthesizer.h"

extern "C" Q_DECL_EXPORT forms::Form *parlentaCreateQuizWindow()
{
    // The speech engine is chosen before the quiz window's character speaks,
    // from the same settings as the rest of the quiz: the user's own file
    // overrides the program's defaults.
    const forms::Setting engine = forms::readSetting(QStringLiteral("\\parlenta.ini"), QStringLiteral("Speech/Engine"));
    speech::SpeechSynthesizer::setEngineChoice(
        speech::speechEngineChoiceFromName(engine.value.toString()).value_or(speech::SpeechEngineChoice::Automatic));
    return new frmFlash;
}
