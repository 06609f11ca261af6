// speech_voices: how every voice of the program sounds, measured.
//
// For each voice: the words a minute and median pitch over a set of quiz
// sentences, and, when the pocketsphinx recogniser is installed
// (pocketsphinx_continuous with its US English model), how many of the
// sentences' words it hears. The recogniser is a tool of the test machine
// only; without it the column says so. Then the pitch asked for against the
// pitch heard, for a row of characters from deep to high. With --characters
// FOLDER, the pace and pitch of every character file in FOLDER instead.
//
// The recogniser's count is touchy: the same voice moved by half a hertz can
// gain or lose ten words of 174. A single row says little; a voice that stays
// low over several pitches does.

#include "acs/acsfile.h"
#include "agent/agentvoice.h"
#include "speech/speechmeasure.h"
#include "speech/speechsynthesizer.h"
#include "speech/speechtimeline.h"
#include "speech/speechwav.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace speech;

namespace {

// Sentences of the kind the quiz reads, none from any question bank.
const QStringList Sentences = {
    QStringLiteral("Which command shows the routing table on a server?"),
    QStringLiteral("A firewall blocks traffic that does not match any rule."),
    QStringLiteral("How many bits are there in one byte of memory?"),
    QStringLiteral("The backup should run every night after the office closes."),
    QStringLiteral("What port does a secure web server listen on by default?"),
    QStringLiteral("Press the next button to see the following question."),
    QStringLiteral("Each user needs a strong password and a second factor."),
    QStringLiteral("The database keeps a copy of every record in a log file."),
    QStringLiteral("Which protocol gives each computer its address when it joins the network?"),
    QStringLiteral("A printer that is shared must be installed on every desk first."),
    QStringLiteral("What does a switch use to decide where to send a frame?"),
    QStringLiteral("The manager asked for a report of all failed logins last week."),
    QStringLiteral("Old files should be moved to cheaper storage after one year."),
    QStringLiteral("Which tool checks that a disk has no bad sectors?"),
    QStringLiteral("Users who forget their password can reset it from the login page."),
    QStringLiteral("How long should the system keep a copy of its event log?"),
};

// Whole questions as the quiz hands them over: several sentences, commas and
// the pauses between them, which a listener counts in the pace.
const QStringList Questions = {
    QStringLiteral("A user cannot print. The printer is on, and other users can print to it. What should you check first?"),
    QStringLiteral("Your company keeps its records on one server. The manager wants a copy every night, kept for a month. Which backup plan fits?"),
    QStringLiteral("Which protocol gives each computer its address when it joins the network, and which port does it use?"),
    QStringLiteral("A laptop is slow after an update. It has enough memory and the disk is nearly empty. What do you look at next?"),
    QStringLiteral("The office has twenty desks. Each needs a wired connection, and the switch has sixteen ports. What do you buy?"),
    QStringLiteral("Users who forget their password call the help desk. How can they reset it themselves, safely and quickly?"),
};

constexpr int RecogniserRate = 16000; // the recogniser's model wants 16 kHz

struct VoiceRow
{
    const char *label;
    SpeechEngineChoice engine;
    const char *name; // empty: by language and gender
    SpeechVoice::Gender gender;
    int pitch = 0; // asked for; 0: the voice's own
};

using G = SpeechVoice::Gender;
constexpr SpeechEngineChoice Flite = SpeechEngineChoice::Flite;
constexpr SpeechEngineChoice Espeak = SpeechEngineChoice::EspeakNg;
// Each voice at its own pitch, and the voices the program speaks with moved
// as far as characters move them: a voice pressed far from its own pitch may
// get harder to understand. The deepest men are measured at a few pitches
// side by side, as the recogniser's count is touchy.
const VoiceRow Voices[] = {
    {"Flite slt", Flite, "cmu_us_slt", G::Unknown},
    {"slt, woman at 100 Hz", Flite, "cmu_us_slt", G::Female, 100},
    {"slt, woman at 288 Hz", Flite, "cmu_us_slt", G::Female, 288},
    {"Flite rms", Flite, "cmu_us_rms", G::Unknown},
    {"Flite awb", Flite, "cmu_us_awb", G::Unknown},
    {"Flite kal16", Flite, "cmu_us_kal16", G::Unknown},
    {"kal16, man at 48 Hz", Flite, "cmu_us_kal16", G::Male, 48},
    {"kal16, man at 50 Hz", Flite, "cmu_us_kal16", G::Male, 50},
    {"kal16, man at 52 Hz", Flite, "cmu_us_kal16", G::Male, 52},
    {"kal16, man at 64 Hz", Flite, "cmu_us_kal16", G::Male, 64},
    {"kal16, man at 82 Hz", Flite, "cmu_us_kal16", G::Male, 82},
    {"kal16, man at 130 Hz", Flite, "cmu_us_kal16", G::Male, 130},
    {"kal16, man at 288 Hz", Flite, "cmu_us_kal16", G::Male, 288},
    {"espeak-ng en-us", Espeak, "", G::Unknown},
    {"espeak-ng en-us female", Espeak, "", G::Female},
};

QStringList wordsOf(const QString &text)
{
    static const QRegularExpression notLetters(QStringLiteral("[^a-z']+"));
    return text.toLower().split(notLetters, Qt::SkipEmptyParts);
}

// The quiz's own texts: the first questions and answers of each section of
// the bank's sources, as the character reads them (line breaks and all).
QStringList bankTexts()
{
    constexpr int PerSection = 8;
    QStringList texts;
    for (const char *section : {"FlashA", "FlashB", "FlashC", "FlashD"}) {
        QFile file(QStringLiteral(PARLENTA_BANK_DIR "/%1.tsv").arg(QLatin1String(section)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < lines.size() && i <= PerSection; ++i) {
            const QStringList fields = lines[i].split(u'\t');
            for (qsizetype f = 1; f < fields.size() && f <= 2; ++f)
                texts.append(QString(fields[f]).replace(QStringLiteral("\\n"), QStringLiteral("\n")));
        }
    }
    return texts.isEmpty() ? Questions : texts;
}

// The pace over the quiz's texts, pauses and all: their words over their
// sound from first to last.
double questionWordsPerMinute(const SpeechVoice &voice, const QStringList &texts, double *pitch = nullptr,
                              QString *used = nullptr)
{
    double words = 0;
    double seconds = 0;
    for (const QString &text : texts) {
        const SpeechUtterance utterance = SpeechSynthesizer::synthesizeNow(text, voice);
        if (used)
            *used = utterance.voiceName;
        const double pace = wordsPerMinute(utterance);
        const double count = double(std::count_if(utterance.events.begin(), utterance.events.end(),
            [](const SpeechEvent &e) { return e.kind == SpeechEvent::Kind::Word; }));
        words += count;
        seconds += pace > 0 ? count * 60.0 / pace : 0;
        if (pitch)
            *pitch += medianPitchHz(utterance.samples, utterance.sampleRate) / texts.size();
    }
    return seconds > 0 ? words * 60.0 / seconds : 0;
}

// The samples at the recogniser's rate, by linear interpolation.
SpeechUtterance resampled(const SpeechUtterance &utterance)
{
    SpeechUtterance out;
    out.sampleRate = RecogniserRate;
    if (utterance.sampleRate <= 0 || utterance.samples.isEmpty())
        return out;
    const double step = double(utterance.sampleRate) / RecogniserRate;
    const qsizetype count = qsizetype(utterance.samples.size() / step);
    out.samples.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const double at = i * step;
        const qsizetype left = qsizetype(at);
        const qsizetype right = std::min(left + 1, utterance.samples.size() - 1);
        const double t = at - left;
        out.samples.append(qint16(std::lround(utterance.samples[left] * (1 - t) + utterance.samples[right] * t)));
    }
    return out;
}

// How many of the sentence's words the recogniser hears, each counted once.
int wordsHeard(const QString &recogniser, const QString &wavPath, const QString &sentence)
{
    QProcess process;
    process.start(recogniser, {QStringLiteral("-infile"), wavPath, QStringLiteral("-logfn"),
                               QStringLiteral("/dev/null")});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return 0;
    QStringList expected = wordsOf(sentence);
    int heard = 0;
    for (const QString &word : wordsOf(QString::fromUtf8(process.readAllStandardOutput()))) {
        if (expected.removeOne(word))
            ++heard;
    }
    return heard;
}

// Whether a voice row is measured: every row, or those whose label holds one
// of the words given on the command line ("kal16" "Flite slt").
bool chosen(const char *label, const QStringList &only)
{
    return only.isEmpty()
        || std::any_of(only.begin(), only.end(),
                       [&](const QString &word) { return QLatin1String(label).contains(word); });
}

void measureVoices(const QString &recogniser, const QTemporaryDir &dir, const QStringList &only)
{
    int totalWords = 0;
    for (const QString &sentence : Sentences)
        totalWords += int(wordsOf(sentence).size());
    struct Measured
    {
        QString used;
        double wpm = 0;
        double questionWpm = 0;
        double bankWpm = 0;
        double pitch = 0;
        int heard = 0;
    };
    std::vector<Measured> measured;
    std::vector<const VoiceRow *> rows;
    int bestFlite = 0;
    for (const VoiceRow &row : Voices) {
        if (!chosen(row.label, only))
            continue;
        SpeechSynthesizer::setEngineChoice(row.engine);
        SpeechVoice voice;
        voice.name = QString::fromLatin1(row.name);
        voice.gender = row.gender;
        if (row.pitch)
            voice.pitchHz = row.pitch;
        Measured m;
        for (qsizetype i = 0; i < Sentences.size(); ++i) {
            const SpeechUtterance utterance = SpeechSynthesizer::synthesizeNow(Sentences[i], voice);
            m.used = utterance.voiceName;
            m.wpm += wordsPerMinute(utterance) / Sentences.size();
            m.pitch += medianPitchHz(utterance.samples, utterance.sampleRate) / Sentences.size();
            if (!recogniser.isEmpty()) {
                const QString path = dir.filePath(QStringLiteral("%1-%2.wav").arg(m.used).arg(i));
                if (writeWav(path, resampled(utterance)))
                    m.heard += wordsHeard(recogniser, path, Sentences[i]);
            }
        }
        m.questionWpm = questionWordsPerMinute(voice, Questions);
        m.bankWpm = questionWordsPerMinute(voice, bankTexts());
        if (row.engine == Flite)
            bestFlite = std::max(bestFlite, m.heard);
        measured.push_back(m);
        rows.push_back(&row);
    }
    // Each voice's words against the best Flite voice's, on the same sentences.
    std::printf("%-24s %-16s %8s %11s %6s %10s %14s %10s\n", "voice", "engine voice", "wpm",
                "questions", "bank", "pitch Hz", "words heard", "of best");
    for (size_t i = 0; i < measured.size(); ++i) {
        const Measured &m = measured[i];
        const QString heardText = recogniser.isEmpty()
            ? QStringLiteral("(no recogniser)")
            : QStringLiteral("%1 of %2").arg(m.heard).arg(totalWords);
        const QString shareText = recogniser.isEmpty() || bestFlite == 0
            ? QString()
            : QStringLiteral("%1%").arg(std::lround(100.0 * m.heard / bestFlite));
        std::printf("%-24s %-16s %8.0f %11.0f %6.0f %10.0f %14s %10s\n", rows[i]->label, qPrintable(m.used),
                    m.wpm, m.questionWpm, m.bankWpm, m.pitch, qPrintable(heardText), qPrintable(shareText));
    }
}

// Pitch and pace asked for against what is heard, for English voices.
void measureAskedFor()
{
    struct Asked
    {
        const char *label;
        SpeechVoice::Gender gender;
        int pitch; // 0: not asked
        int speed; // 0: not asked
    };
    const Asked rows[] = {
        {"deep (50 Hz)", SpeechVoice::Gender::Unknown, 50, 0},
        {"deep man (50 Hz)", SpeechVoice::Gender::Male, 50, 0},
        {"low (64 Hz)", SpeechVoice::Gender::Male, 64, 157},
        {"male (110 Hz)", SpeechVoice::Gender::Male, 110, 0},
        {"high man (288 Hz)", SpeechVoice::Gender::Male, 288, 0},
        {"middle (130 Hz)", SpeechVoice::Gender::Unknown, 130, 0},
        {"middle (154 Hz)", SpeechVoice::Gender::Unknown, 154, 0},
        {"female (154 Hz)", SpeechVoice::Gender::Female, 154, 0},
        {"female (100 Hz)", SpeechVoice::Gender::Female, 100, 0},
        {"high (288 Hz)", SpeechVoice::Gender::Unknown, 288, 0},
        {"female, nothing asked", SpeechVoice::Gender::Female, 0, 0},
        {"slow (50 wpm)", SpeechVoice::Gender::Unknown, 0, 50},
        {"slow (80 wpm)", SpeechVoice::Gender::Unknown, 0, 80},
        {"man, slow (80 wpm)", SpeechVoice::Gender::Male, 0, 80},
        {"man, fast (250 wpm)", SpeechVoice::Gender::Male, 0, 250},
        {"fast (300 wpm)", SpeechVoice::Gender::Unknown, 0, 300},
        {"fastest (400 wpm)", SpeechVoice::Gender::Unknown, 0, 400},
    };
    for (const SpeechEngineChoice engine : {SpeechEngineChoice::Flite, SpeechEngineChoice::EspeakNg}) {
        SpeechSynthesizer::setEngineChoice(engine);
        std::printf("\n%-24s %-16s %8s %10s\n", "asked for", "engine voice", "wpm", "pitch Hz");
        for (const Asked &row : rows) {
            SpeechVoice voice;
            voice.gender = row.gender;
            if (row.pitch)
                voice.pitchHz = row.pitch;
            if (row.speed)
                voice.wordsPerMinute = row.speed;
            double wpm = 0;
            double pitch = 0;
            QString used;
            for (const QString &sentence : Sentences) {
                const SpeechUtterance utterance = SpeechSynthesizer::synthesizeNow(sentence, voice);
                used = utterance.voiceName;
                wpm += wordsPerMinute(utterance) / Sentences.size();
                pitch += medianPitchHz(utterance.samples, utterance.sampleRate) / Sentences.size();
            }
            std::printf("%-24s %-16s %8.0f %10.0f\n", row.label, qPrintable(used), wpm, pitch);
        }
    }
}

// Each character file's voice: the pace and pitch the file asks for against
// what the program speaks over whole questions, and over the bank's own texts
// (whose lists of choices, addresses and numbers read slower), with the
// pace's error in per cent. A pace in brackets is the program's own, for a file that gives none.
void measureCharacters(const QString &folder)
{
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.acs")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (files.isEmpty()) {
        std::printf("\nno character files in %s\n", qPrintable(folder));
        return;
    }
    SpeechSynthesizer::setEngineChoice(SpeechEngineChoice::Automatic);
    std::printf("\n%-18s %-7s %-14s %8s %8s %7s %8s %7s %9s %9s\n", "character", "gender", "engine voice",
                "file wpm", "wpm", "error", "bank wpm", "error", "file Hz", "pitch Hz");
    for (const QString &name : files) {
        const auto file = acs::CharacterFile::open(QDir(folder).filePath(name));
        if (!file) {
            std::printf("%-18s cannot be read: %s\n", qPrintable(name), qPrintable(file.error().message()));
            continue;
        }
        const SpeechVoice voice = agent::speechVoice(file->info(), 0x0409);
        double pitch = 0;
        QString used;
        const double wpm = questionWordsPerMinute(voice, Questions, &pitch, &used);
        const double bankWpm = questionWordsPerMinute(voice, bankTexts());
        const int asked = speakingWordsPerMinute(voice);
        const char *gender = voice.gender == SpeechVoice::Gender::Female ? "female"
            : voice.gender == SpeechVoice::Gender::Male                  ? "male"
                                                                         : "-";
        const QString filePace = voice.wordsPerMinute ? QString::number(*voice.wordsPerMinute)
                                                      : QStringLiteral("(%1)").arg(asked);
        std::printf("%-18s %-7s %-14s %8s %8.0f %+6.1f%% %8.0f %+6.1f%% %9s %9.0f\n", qPrintable(name), gender,
                    qPrintable(used), qPrintable(filePace), wpm, 100.0 * (wpm - asked) / asked, bankWpm,
                    100.0 * (bankWpm - asked) / asked,
                    voice.pitchHz ? qPrintable(QString::number(*voice.pitchHz)) : "-", pitch);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // --no-recogniser: pace and pitch only, in a fraction of the time. Other
    // arguments pick the voice rows to measure by their label (each
    // recognition takes seconds); the share of the best is then of the best
    // row measured.
    QStringList only = app.arguments().mid(1);
    // --characters FOLDER: only the table of that folder's character files.
    const qsizetype charactersAt = only.indexOf(QStringLiteral("--characters"));
    if (charactersAt >= 0 && charactersAt + 1 < only.size()) {
        measureCharacters(only.at(charactersAt + 1));
        return 0;
    }
    const bool noRecogniser = only.removeAll(QStringLiteral("--no-recogniser")) > 0;
    const QString recogniser =
        noRecogniser ? QString() : QStandardPaths::findExecutable(QStringLiteral("pocketsphinx_continuous"));
    QTemporaryDir dir;
    measureVoices(dir.isValid() ? recogniser : QString(), dir, only);
    measureAskedFor();
    return 0;
}
