/*
 * Creates the quiz window, first choosing the speech engine from the Speech/Engine setting; a
 * missing or unknown engine name means automatic choice.
 */
#include "quiz/quizwindow.h"

#include "forms/userfiles.h"
#include "quiz/frmflash.h"
#include "speech/speechsynthesizer.h"

namespace quiz {

forms::Form *createQuizWindow()
{
    const forms::Setting engine = forms::readSetting(QStringLiteral("\\parlenta.ini"), QStringLiteral("Speech/Engine"));
    speech::SpeechSynthesizer::setEngineChoice(
        speech::speechEngineChoiceFromName(engine.value.toString()).value_or(speech::SpeechEngineChoice::Automatic));
    return new frmFlash;
}

} // namespace quiz
