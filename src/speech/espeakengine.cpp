#include "speech/speechengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <vector>

namespace speech {

namespace {

// espeak-ng hands over audio in buffers of this many milliseconds; small
// buffers let the first sound out while the rest is still being made.
constexpr int SynthesisBufferMSecs = 50;
constexpr int MSecsPerSecond = 1000;
constexpr const char *FallbackVoice = "en-us";
// The variant that gives espeak-ng's voices a female sound.
constexpr const char *FemaleVariant = "+f3";
// Where the program may carry its own copy of espeak-ng's data.
constexpr const char *BundledDataFolder = "espeak-ng-data";

struct CharRange
{
    char16_t first;
    char16_t last;
};

// What any voice is given: Latin, Greek and Cyrillic letters with their
// accents, digits, punctuation, currency and the common symbols.
constexpr CharRange CommonRanges[] = {
    {0x0020, 0x024F}, {0x0300, 0x036F}, {0x0370, 0x03FF}, {0x0400, 0x04FF},
    {0x1E00, 0x1EFF}, {0x2000, 0x206F}, {0x2070, 0x20CF}, {0x2100, 0x218F},
};

// A voice's own script, which only that voice is given.
struct ScriptRow
{
    const char *voice;
    CharRange range;
};
constexpr ScriptRow VoiceScripts[] = {
    {"ar", {0x0600, 0x06FF}}, {"fa", {0x0600, 0x06FF}}, {"ur", {0x0600, 0x06FF}},
    {"he", {0x0590, 0x05FF}}, {"hy", {0x0530, 0x058F}}, {"hi", {0x0900, 0x097F}},
    {"mr", {0x0900, 0x097F}}, {"ne", {0x0900, 0x097F}}, {"bn", {0x0980, 0x09FF}},
    {"pa", {0x0A00, 0x0A7F}}, {"gu", {0x0A80, 0x0AFF}}, {"ta", {0x0B80, 0x0BFF}},
    {"te", {0x0C00, 0x0C7F}}, {"kn", {0x0C80, 0x0CFF}}, {"ml", {0x0D00, 0x0D7F}},
    {"th", {0x0E00, 0x0E7F}}, {"ka", {0x10A0, 0x10FF}}, {"ko", {0x1100, 0x11FF}},
    {"ko", {0x3130, 0x318F}}, {"ko", {0xAC00, 0xD7AF}}, {"ja", {0x3000, 0x30FF}},
    {"ja", {0x4E00, 0x9FFF}}, {"ja", {0xFF00, 0xFFEF}}, {"cmn", {0x3000, 0x303F}},
    {"cmn", {0x4E00, 0x9FFF}}, {"cmn", {0xFF00, 0xFFEF}}, {"yue", {0x3000, 0x303F}},
    {"yue", {0x4E00, 0x9FFF}}, {"yue", {0xFF00, 0xFFEF}},
};

// The old Hangul jamo that no modern syllable uses break even the Korean voice.
constexpr CharRange AlwaysWithheld[] = {{0x1180, 0x11A7}, {0x11C3, 0x11FF}};

bool inRanges(char16_t c, const auto &ranges)
{
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [c](const CharRange &r) { return c >= r.first && c <= r.last; });
}

// Blanks take the place of what must not reach the synthesizer, one for one,
// so positions in the text stay the same. Control characters are its own
// command escapes. A letter or digit of a script the voice does not read sends
// espeak-ng 1.51 off to that language's rules by paths that read freed memory
// (a Sinhala digit alone, or "2'" before a Korean syllable, is enough); such
// a letter would only have been named, not read, so nothing is lost.
QString plainText(const QString &text, const QString &voice)
{
    std::vector<CharRange> allowed(std::begin(CommonRanges), std::end(CommonRanges));
    for (const ScriptRow &row : VoiceScripts) {
        if (voice == QLatin1String(row.voice))
            allowed.push_back(row.range);
    }
    QString plain = text;
    for (QChar &c : plain) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\t')
            continue;
        if (!inRanges(u, allowed) || inRanges(u, AlwaysWithheld))
            c = u' ';
    }
    return plain;
}

// espeak counts positions in code points of the UTF-8 text it was given; a
// lone surrogate becomes one replacement character there, one unit here.
QVector<int> utf16Offsets(const QString &text)
{
    QVector<int> offsets;
    offsets.reserve(text.size() + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        offsets.append(int(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    offsets.append(int(text.size()));
    return offsets;
}

QByteArray bundledDataPath()
{
    if (!QCoreApplication::instance())
        return {};
    const QString dir = QCoreApplication::applicationDirPath();
    if (!QFileInfo(QDir(dir).filePath(QLatin1String(BundledDataFolder))).isDir())
        return {};
    return QFile::encodeName(QDir::toNativeSeparators(dir));
}

// The language part of a voice name: "en-us+f3" -> "en-us".
QString languageOf(const QString &voiceName)
{
    return voiceName.section(u'+', 0, 0);
}

class EspeakEngine final : public SpeechEngine
{
public:
    // Starts espeak-ng with its data and English voice, or says why it cannot.
    binary::ErrorOr<void> start()
    {
        const QByteArray dataPath = bundledDataPath();
        const int rate = espeak_Initialize(
            AUDIO_OUTPUT_SYNCHRONOUS, SynthesisBufferMSecs,
            dataPath.isEmpty() ? nullptr : dataPath.constData(),
            espeakINITIALIZE_PHONEME_EVENTS | espeakINITIALIZE_PHONEME_IPA
                | espeakINITIALIZE_DONT_EXIT);
        if (rate <= 0)
            return binary::Error::plain(QStringLiteral("Speech"), QStringLiteral("espeak-ng's data cannot be found"));
        m_sampleRate = rate;
        espeak_SetSynthCallback(&EspeakEngine::callback);
        for (const espeak_VOICE **voice = espeak_ListVoices(nullptr); voice && *voice; ++voice) {
            if ((*voice)->identifier)
                m_voiceNames.append(QString::fromUtf8((*voice)->identifier).section(u'/', -1).toLower());
            if ((*voice)->name)
                m_voiceNames.append(QString::fromUtf8((*voice)->name).toLower());
        }
        if (espeak_SetVoiceByName(FallbackVoice) != EE_OK)
            return binary::Error::plain(QStringLiteral("Speech"), QStringLiteral("espeak-ng has no English voice"));
        m_voiceName = QLatin1String(FallbackVoice);
        return {};
    }

    ~EspeakEngine() override
    {
        if (m_sampleRate > 0)
            espeak_Terminate();
    }

    QString name() const override { return QStringLiteral("espeak-ng"); }
    int sampleRate(const QString &) const override { return m_sampleRate; }

    // espeak-ng speaks US English with a voice name it does not know, so a
    // name is checked against its voices: the name returned is the voice heard.
    QString voiceFor(const SpeechVoice &voice) const override
    {
        QString name;
        if (!voice.name.isEmpty() && !voice.name.startsWith(QLatin1String("cmu_"))) {
            name = voice.name;
        } else {
            name = espeakVoiceName(voice.languageId);
            if (voiceKind(voice) == VoiceKind::Female)
                name += QLatin1String(FemaleVariant);
        }
        const QString language = languageOf(name);
        if (!m_voiceNames.contains(language.toLower()))
            name = QLatin1String(FallbackVoice) + name.mid(language.size());
        return name;
    }

    void speak(const QString &text, const QString &voiceName, const SpeechVoice &voice,
               SpeechSink &sink) override
    {
        if (m_sampleRate <= 0)
            return;
        const QString plain = plainText(text, languageOf(voiceName));
        if (plain.trimmed().isEmpty())
            return;
        selectVoice(voiceName, voice);
        m_sink = &sink;
        m_utf16AtCodePoint = utf16Offsets(plain);
        m_lastEventSample = 0;
        m_mouth = MouthShape::Closed;
        s_active = this;
        const QByteArray utf8 = plain.toUtf8();
        espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                     espeakCHARS_UTF8, nullptr, nullptr);
        s_active = nullptr;
        m_sink = nullptr;
    }

private:
    void selectVoice(const QString &voiceName, const SpeechVoice &voice)
    {
        if (voiceName != m_voiceName) {
            if (espeak_SetVoiceByName(voiceName.toLatin1().constData()) == EE_OK) {
                m_voiceName = voiceName;
            } else {
                espeak_SetVoiceByName(FallbackVoice);
                m_voiceName = QLatin1String(FallbackVoice);
            }
        }
        espeak_SetParameter(espeakRATE, espeakRate(voice), 0);
        espeak_SetParameter(espeakWORDGAP, espeakWordGap(voice), 0);
        espeak_SetParameter(espeakPITCH, espeakPitch(voice), 0);
    }

    void addWord(const espeak_EVENT &event, qint64 sample)
    {
        const QVector<int> &offsets = m_utf16AtCodePoint;
        const qsizetype start = qsizetype(event.text_position) - 1; // espeak counts from 1
        if (start < 0 || start >= offsets.size() - 1)
            return;
        const qsizetype end = std::clamp<qsizetype>(start + std::max(event.length, 1), start + 1,
                                                    offsets.size() - 1);
        m_sink->addEvent(SpeechEvent::word(sample, offsets[start], offsets[end] - offsets[start]));
    }

    void addPhoneme(const espeak_EVENT &event, qint64 sample)
    {
        const QString name = QString::fromUtf8(event.id.string,
                                               qstrnlen(event.id.string, sizeof event.id.string));
        const MouthShape shape = mouthShapeForPhoneme(name);
        if (shape == m_mouth)
            return;
        m_mouth = shape;
        m_sink->addEvent(SpeechEvent::mouthChange(sample, shape));
    }

    int receive(const short *samples, int count, const espeak_EVENT *events)
    {
        for (const espeak_EVENT *event = events; event && event->type != espeakEVENT_LIST_TERMINATED;
             ++event) {
            // Positions only ever move forward, so the timeline stays in order.
            const qint64 sample = std::max<qint64>(
                m_lastEventSample, qint64(event->audio_position) * m_sampleRate / MSecsPerSecond);
            if (event->type == espeakEVENT_WORD) {
                addWord(*event, sample);
                m_lastEventSample = sample;
            } else if (event->type == espeakEVENT_PHONEME) {
                addPhoneme(*event, sample);
                m_lastEventSample = sample;
            }
        }
        const std::span<const qint16> audio(samples, samples && count > 0 ? size_t(count) : 0);
        return m_sink->addSamples(audio) ? 0 : 1; // 1 stops the synthesis of this text
    }

    static int callback(short *samples, int count, espeak_EVENT *events)
    {
        return s_active ? s_active->receive(samples, count, events) : 1;
    }

    static inline EspeakEngine *s_active = nullptr; // the one speaking now

    int m_sampleRate = 0;
    QStringList m_voiceNames; // espeak-ng's voices by file name and by name, in lower case
    QString m_voiceName;
    SpeechSink *m_sink = nullptr;
    QVector<int> m_utf16AtCodePoint; // code point index (0-based) -> UTF-16 offset; one past the end too
    qint64 m_lastEventSample = 0;
    MouthShape m_mouth = MouthShape::Closed;
};

} // namespace

binary::ErrorOr<std::unique_ptr<SpeechEngine>> createEspeakEngine()
{
    auto engine = std::make_unique<EspeakEngine>();
    RETURN_IF_ERROR(engine->start());
    return std::unique_ptr<SpeechEngine>(std::move(engine));
}

} // namespace speech
