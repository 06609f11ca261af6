// The quiz window as a loadable module. Only the quiz window needs the
// character engine, speech, sound, the Jet reader, the learner's record and
// its charts; keeping them in this module lets the program paint its terms
// window without loading any of their libraries, and load them when the user
// accepts the terms. The libraries the program and the quiz share (forms,
// appearance, binary) are shared libraries of their own, so the process
// holds one copy of each.
#include "forms/userfiles.h"
#include "quiz/frmflash.h"
#include "quiz/quizmodule.h"
#include "speech/speechsynthesizer.h"

#include <QtGlobal>

// A new quiz window, not yet loaded or shown. The speech engine is chosen
// from the settings (the user's own file overrides the program's defaults)
// before the window's character first speaks.
extern "C" Q_DECL_EXPORT forms::Form *parlentaCreateQuizWindow()
{
    const forms::Setting engine = forms::readSetting(QStringLiteral("\\parlenta.ini"), QStringLiteral("Speech/Engine"));
    speech::SpeechSynthesizer::setEngineChoice(
        speech::speechEngineChoiceFromName(engine.value.toString()).value_or(speech::SpeechEngineChoice::Automatic));
    return new frmFlash;
}
