#include "speech/speechengine.h"
#include "speech/speechsentences.h"

extern "C" {
#include <flite/flite.h>
}

#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace speech {

namespace {

// A sentence is spoken as a whole (its intonation needs all of it), so a very
// long one is cut to keep the first sound quick and memory flat.
constexpr qsizetype MaxPieceLength = 300;
// A run of letters or digits this long is spelled out, one word a character:
// a piece holding one is cut much shorter for the same reason.
constexpr qsizetype SpelledRunLength = 24;
constexpr qsizetype MaxSpelledPieceLength = 40;
// Flite hands over its audio in pieces of at least this many samples.
constexpr int StreamSamples = 320;
// Flite opens and closes every sentence with a pause of its own, so that
// two sentences in a row would stand more than half a second apart and a
// question of several sentences would sound a sixth slower than its pace.
// Each pause is cut to these lengths at the voice's own pace (they stretch
// with it): a short breath in, a sentence's pause out.
constexpr double LeadingPauseSeconds = 0.05;
constexpr double TrailingPauseSeconds = 0.3;

// Each voice is a shared library of its own, loaded only when the voice is
// first used: loading one fixes up about 1.8 MB of its tables, so loading all
// four at start-up would keep some 7 MB resident for voices nobody hears.
struct FliteVoiceRow
{
    const char *name;
    const char *library;
    const char *registerFunction;
    // The words a minute the voice speaks at unstretched, measured over
    // whole quiz questions with their pauses at commas and between sentences,
    // as a listener counts a pace; its speed is scaled from there.
    double naturalWordsPerMinute;
};

constexpr FliteVoiceRow FliteVoices[] = {
    {"cmu_us_slt", "libflite_cmu_us_slt.so.1", "register_cmu_us_slt", 187.0},
    {"cmu_us_rms", "libflite_cmu_us_rms.so.1", "register_cmu_us_rms", 168.0},
    {"cmu_us_awb", "libflite_cmu_us_awb.so.1", "register_cmu_us_awb", 189.0},
    {"cmu_us_kal16", "libflite_cmu_us_kal16.so.1", "register_cmu_us_kal16", 209.0},
};

// The clearest voices to a speech recogniser on the program's sentences, at
// every pitch the program asks of them: slt for a woman and as the default,
// kal16 for a man. Both follow the pitch asked for; rms, as clear at its own
// pitch, keeps that pitch whatever it is asked, and awb is the hardest of the
// four to make out.
constexpr const char *FemaleVoice = "cmu_us_slt";
constexpr const char *MaleVoice = "cmu_us_kal16";
constexpr const char *DefaultVoice = "cmu_us_slt";

// Flite's US English phones as the IPA letters of the one mouth table.
struct PhoneRow
{
    const char *phone;
    const char16_t *ipa;
};
constexpr PhoneRow Phones[] = {
    {"aa", u"ɑ"},  {"ae", u"æ"},  {"ah", u"ʌ"},  {"ao", u"ɔ"},  {"aw", u"aʊ"}, {"ax", u"ə"},
    {"ay", u"aɪ"}, {"b", u"b"},   {"ch", u"tʃ"}, {"d", u"d"},   {"dh", u"ð"},  {"eh", u"ɛ"},
    {"er", u"ɚ"},  {"ey", u"eɪ"}, {"f", u"f"},   {"g", u"ɡ"},   {"hh", u"h"},  {"ih", u"ɪ"},
    {"iy", u"i"},  {"jh", u"dʒ"}, {"k", u"k"},   {"l", u"l"},   {"m", u"m"},   {"n", u"n"},
    {"ng", u"ŋ"},  {"ow", u"oʊ"}, {"oy", u"ɔɪ"}, {"p", u"p"},   {"r", u"ɹ"},   {"s", u"s"},
    {"sh", u"ʃ"},  {"t", u"t"},   {"th", u"θ"},  {"uh", u"ʊ"},  {"uw", u"u"},  {"v", u"v"},
    {"w", u"w"},   {"y", u"j"},   {"z", u"z"},   {"zh", u"ʒ"},
};

MouthShape mouthForPhone(const char *phone)
{
    for (const PhoneRow &row : Phones) {
        if (qstrcmp(row.phone, phone) == 0)
            return mouthShapeForPhoneme(QStringView(row.ipa));
    }
    return MouthShape::Closed; // "pau" and anything unknown: a pause
}

// Marks that only ever make markup in a question text; read out they would
// only be noise, and they would stick to the words beside them.
bool isMarkup(char16_t c)
{
    return c == u'<' || c == u'>' || c == u'=' || c == u'[' || c == u']' || c == u'{' || c == u'}'
        || c == u'\\' || c == u'|' || c == u'^' || c == u'~' || c == u'`' || c == u'_';
}

// Flite reads 8-bit English text. Each UTF-16 unit of the text becomes one
// byte, so positions stay the same: accented Latin letters lose their accent,
// typographic quotes and dashes become plain ones, and everything else that
// Flite would only misread (markup, other scripts, control characters) a blank.
QByteArray fliteText(QStringView text)
{
    QByteArray out(text.size(), ' ');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        char b = ' ';
        if (c >= 0x20 && c < 0x7F) {
            b = isMarkup(c) ? ' ' : char(c);
        } else if (c == u'\u00DF') {
            b = 's';
        } else if (c == u'\u2018' || c == u'\u2019') {
            b = '\'';
        } else if (c == u'\u201C' || c == u'\u201D') {
            b = '"';
        } else if (c == u'\u2013' || c == u'\u2014') {
            b = '-';
        } else if (c == u'\u2026') {
            b = '.';
        } else if (c >= 0xC0 && c < 0x250) {
            const QString decomposed = text.at(i).decomposition();
            if (!decomposed.isEmpty() && decomposed.at(0).unicode() < 0x7F
                && decomposed.at(0).isLetter())
                b = char(decomposed.at(0).unicode());
        }
        out[i] = b;
    }
    return out;
}

bool hasSpelledRun(QByteArrayView text)
{
    qsizetype run = 0;
    for (const char c : text) {
        const bool alphanumeric = (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
        run = alphanumeric ? run + 1 : 0;
        if (run >= SpelledRunLength)
            return true;
    }
    return false;
}

// The sentences, and pieces of them, that are spoken one at a time.
QList<TextPiece> piecesToSpeak(QStringView text, const QByteArray &plain)
{
    QList<TextPiece> pieces;
    for (const TextPiece &piece : splitSentences(text, MaxPieceLength)) {
        if (!hasSpelledRun(QByteArrayView(plain).sliced(piece.offset, piece.length))) {
            pieces.append(piece);
            continue;
        }
        for (TextPiece part : splitSentences(text.sliced(piece.offset, piece.length), MaxSpelledPieceLength)) {
            part.offset += piece.offset;
            pieces.append(part);
        }
    }
    return pieces;
}

bool hasSomethingToSay(const QByteArray &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); });
}

qint64 sampleAt(float seconds, int sampleRate)
{
    return qint64(std::lround(std::max(0.0f, seconds) * double(sampleRate)));
}

// Flite ends the process on an inner error unless it has somewhere to jump
// back to; here it gives up the sentence instead. Nothing with a destructor
// lives between the jump and its target.
cst_utterance *synthesize(const char *text, cst_voice *voice)
{
    jmp_buf recover;
    jmp_buf *outer = cst_errjmp;
    cst_errjmp = &recover;
    cst_utterance *volatile utterance = nullptr;
    if (setjmp(recover) == 0)
        utterance = flite_synth_text(text, voice);
    cst_errjmp = outer;
    return utterance;
}

class FliteEngine final : public SpeechEngine
{
public:
    FliteEngine()
    {
        flite_init();
        // The voice libraries come in the same package as Flite itself; one
        // that will not load is found out, and passed over, on first use.
        for (const FliteVoiceRow &row : FliteVoices) {
            Voice voice;
            voice.row = &row;
            m_voices.push_back(voice);
        }
    }

    QString name() const override { return QStringLiteral("flite"); }

    QString voiceFor(const SpeechVoice &voice) const override
    {
        if (!voice.name.isEmpty())
            return loaded(voice.name) ? voice.name : QString();
        if (!isEnglish(voice.languageId))
            return QString();
        QString name;
        switch (voiceKind(voice)) {
        case VoiceKind::Female: name = QLatin1String(FemaleVoice); break;
        case VoiceKind::Default: name = QLatin1String(DefaultVoice); break;
        case VoiceKind::Male: name = QLatin1String(MaleVoice); break;
        }
        return loaded(name) ? name : QString();
    }

    int sampleRate(const QString &voiceName) const override
    {
        const Voice *voice = loaded(voiceName);
        return voice ? flite_get_param_int(voice->voice->features, "sample_rate", 16000) : 0;
    }

    void speak(const QString &text, const QString &voiceName, const SpeechVoice &wanted,
               SpeechSink &sink) override
    {
        const Voice *voice = loaded(voiceName);
        if (!voice)
            return;
        setUp(*voice, wanted);
        const QByteArray plain = fliteText(text);
        m_sink = &sink;
        m_stopped = false;
        m_base = 0;
        m_mouth = MouthShape::Closed;
        for (const TextPiece &piece : piecesToSpeak(text, plain)) {
            const QByteArray sentence = plain.mid(piece.offset, piece.length);
            if (!hasSomethingToSay(sentence))
                continue;
            m_sentence = sentence;
            m_offset = piece.offset;
            m_eventsSent = false;
            m_written = 0;
            m_sent = 0;
            m_keepFrom = 0;
            m_keepTo = std::numeric_limits<qsizetype>::max();
            cst_utterance *utterance = synthesize(sentence.constData(), voice->voice);
            if (utterance) {
                // A voice that does not stream hands over its whole sound here.
                const cst_wave *wave = utt_wave(utterance);
                if (!m_stopped && wave && wave->num_samples > m_written) {
                    if (!m_eventsSent)
                        sendEvents(utterance, wave->sample_rate);
                    send(wave->samples, m_written, wave->num_samples - m_written);
                }
                m_base += m_sent;
                delete_utterance(utterance);
            }
            if (m_stopped)
                break;
        }
        m_sink = nullptr;
    }

private:
    struct Voice
    {
        const FliteVoiceRow *row = nullptr;
        cst_voice *voice = nullptr; // until first used
        // The voice's own intonation: the mean pitch it aims at and how far
        // it strays from it, where the voice sets them (a diphone voice does).
        float ownPitch = -1.0f;
        float ownPitchSpread = -1.0f;
        bool failed = false; // its library would not load
    };

    Voice *find(const QString &name) const
    {
        for (Voice &voice : m_voices) {
            if (name == QLatin1String(voice.row->name))
                return &voice;
        }
        return nullptr;
    }

    // The voice, its library loaded and the voice registered on first use.
    // The library stays loaded for as long as the program runs.
    Voice *loaded(const QString &name) const
    {
        Voice *voice = find(name);
        if (!voice || voice->voice)
            return voice;
        if (voice->failed)
            return nullptr;
        voice->failed = true;
        void *library = dlopen(voice->row->library, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        using RegisterVoice = cst_voice *(*)(const char *);
        auto registerVoice = reinterpret_cast<RegisterVoice>(dlsym(library, voice->row->registerFunction));
        voice->voice = registerVoice ? registerVoice(nullptr) : nullptr;
        if (!voice->voice)
            return nullptr;
        voice->failed = false;
        // The voice's own intonation target, put back whenever no pitch is asked for.
        voice->ownPitch = flite_get_param_float(voice->voice->features, "int_f0_target_mean", -1.0f);
        voice->ownPitchSpread = flite_get_param_float(voice->voice->features, "int_f0_target_stddev", -1.0f);
        // Sound comes out while the rest of a sentence is made. The voice
        // owns the streaming info from here on and frees it with itself.
        cst_audio_streaming_info *streaming = new_audio_streaming_info();
        streaming->min_buffsize = StreamSamples;
        streaming->asc = &FliteEngine::streamed;
        streaming->userdata = const_cast<FliteEngine *>(this);
        flite_feat_set(voice->voice->features, "streaming_info", audio_streaming_info_val(streaming));
        return voice;
    }

    void setUp(const Voice &voice, const SpeechVoice &wanted)
    {
        cst_features *features = voice.voice->features;
        const std::optional<double> pitch = speakingPitchHz(wanted);
        if (pitch)
            flite_feat_set_float(features, "int_f0_target_mean", float(*pitch));
        else if (voice.ownPitch > 0)
            flite_feat_set_float(features, "int_f0_target_mean", voice.ownPitch);
        else
            flite_feat_remove(features, "int_f0_target_mean");
        // A voice moved up or down keeps its melody: its pitch strays by the
        // same share of the new pitch. With its own spread in hertz a voice
        // moved up sounds flatter, and at 130 Hz kal16 was then harder to make
        // out too (a recogniser heard 117 of 174 words, against 126).
        if (pitch && voice.ownPitch > 0 && voice.ownPitchSpread > 0)
            flite_feat_set_float(features, "int_f0_target_stddev",
                                 float(voice.ownPitchSpread * *pitch / voice.ownPitch));
        else if (voice.ownPitchSpread > 0)
            flite_feat_set_float(features, "int_f0_target_stddev", voice.ownPitchSpread);
        const double stretch = voice.row->naturalWordsPerMinute / speakingWordsPerMinute(wanted);
        flite_feat_set_float(features, "duration_stretch", float(stretch));
        m_stretch = stretch;
    }

    // The stretch of the sentence's sound that is handed over: its pauses
    // before the first sound and after the last cut short.
    void keepSpoken(const cst_utterance *utterance, int sampleRate)
    {
        const cst_item *first = relation_head(utt_relation(utterance, "Segment"));
        const cst_item *last = relation_tail(utt_relation(utterance, "Segment"));
        m_keepFrom = 0;
        m_keepTo = std::numeric_limits<qsizetype>::max();
        if (first && isPause(first)) {
            const float soundStarts = flite_ffeature_float(first, "end");
            m_keepFrom = sampleAt(float(soundStarts - LeadingPauseSeconds * m_stretch), sampleRate);
        }
        if (last && last != first && isPause(last)) {
            const cst_item *before = item_prev(last);
            const float soundEnds = before ? flite_ffeature_float(before, "end") : 0.0f;
            m_keepTo = std::max(m_keepFrom,
                                sampleAt(float(soundEnds + TrailingPauseSeconds * m_stretch), sampleRate));
        }
    }

    static bool isPause(const cst_item *segment)
    {
        return qstrcmp(flite_ffeature_string(segment, "name"), "pau") == 0;
    }

    // Word starts and mouth changes of one sentence, from its utterance's
    // token, word and segment relations.
    void sendEvents(const cst_utterance *utterance, int sampleRate)
    {
        m_eventsSent = true;
        keepSpoken(utterance, sampleRate);
        // Positions in the sound handed over, which begins at m_keepFrom.
        const auto heardAt = [&](float seconds) {
            return m_base + std::max<qint64>(0, sampleAt(seconds, sampleRate) - m_keepFrom);
        };
        std::vector<SpeechEvent> events;
        qsizetype searchFrom = 0;
        for (const cst_item *token = relation_head(utt_relation(utterance, "Token")); token;
             token = item_next(token)) {
            const char *name = flite_ffeature_string(token, "name");
            const qsizetype at = name && *name ? m_sentence.indexOf(name, searchFrom) : -1;
            if (at < 0)
                continue;
            searchFrom = at + qstrlen(name);
            const cst_item *segment = flite_path_to_item(
                token, "daughter1.R:SylStructure.daughter1.daughter1.R:Segment");
            if (!segment)
                continue; // a token that is not spoken
            const cst_item *before = item_prev(segment);
            const float start = before ? flite_ffeature_float(before, "end") : 0.0f;
            events.push_back(SpeechEvent::word(heardAt(start),
                                               int(m_offset + at), int(qstrlen(name))));
        }
        float start = 0.0f;
        for (const cst_item *segment = relation_head(utt_relation(utterance, "Segment")); segment;
             segment = item_next(segment)) {
            const MouthShape shape = mouthForPhone(flite_ffeature_string(segment, "name"));
            if (shape != m_mouth) {
                m_mouth = shape;
                events.push_back(SpeechEvent::mouthChange(heardAt(start), shape));
            }
            start = flite_ffeature_float(segment, "end");
        }
        // Words before the mouths they open; the timeline only moves forward.
        std::stable_sort(events.begin(), events.end(),
                         [](const SpeechEvent &a, const SpeechEvent &b) { return a.sample < b.sample; });
        for (const SpeechEvent &event : events)
            m_sink->addEvent(event);
    }

    // Hands over the sentence's samples from 'from' on, count of them, as
    // far as they lie in the stretch kept.
    void send(const short *samples, qsizetype from, qsizetype count)
    {
        if (count <= 0 || m_stopped)
            return;
        m_written = from + count;
        const qsizetype begin = std::max(from, m_keepFrom);
        const qsizetype end = std::min(from + count, m_keepTo);
        if (begin >= end)
            return;
        m_sent += end - begin;
        if (!m_sink->addSamples(std::span<const qint16>(samples + begin, size_t(end - begin))))
            m_stopped = true;
    }

    static int streamed(const cst_wave *wave, int start, int size, int, cst_audio_streaming_info *info)
    {
        auto *self = static_cast<FliteEngine *>(info->userdata);
        if (self->m_stopped || !self->m_sink)
            return CST_AUDIO_STREAM_STOP;
        if (!self->m_eventsSent && info->utt)
            self->sendEvents(info->utt, wave->sample_rate);
        if (start != self->m_written || start + size > wave->num_samples)
            return CST_AUDIO_STREAM_CONT; // not the next samples: leave them to the end
        self->send(wave->samples, start, size);
        return self->m_stopped ? CST_AUDIO_STREAM_STOP : CST_AUDIO_STREAM_CONT;
    }

    // Loaded on first use, from the one thread that runs the engine.
    mutable std::vector<Voice> m_voices;

    // The text being spoken.
    SpeechSink *m_sink = nullptr;
    bool m_stopped = false;
    qint64 m_base = 0; // samples of the sentences before this one
    QByteArray m_sentence;
    qsizetype m_offset = 0; // where the sentence begins in the text
    bool m_eventsSent = false;
    qsizetype m_written = 0; // samples of this sentence made and looked at
    qsizetype m_sent = 0; // ...and handed over
    // The samples of this sentence that are handed over: its pauses cut short.
    qsizetype m_keepFrom = 0;
    qsizetype m_keepTo = 0;
    double m_stretch = 1.0;
    MouthShape m_mouth = MouthShape::Closed;
};

// Read-only segments of the voice libraries (and the English front end and
// lexicon they bring) are never written, so their pages can be dropped and
// read back from the file; the relocated tables are writable and stay.
int dropReadOnlyVoicePages(dl_phdr_info *library, size_t, void *)
{
    if (!library->dlpi_name || !std::strstr(library->dlpi_name, "/libflite_"))
        return 0;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    for (int i = 0; i < library->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = library->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W))
            continue;
        // Whole pages only: a page shared with a writable segment stays.
        const uintptr_t start = (library->dlpi_addr + segment.p_vaddr + page - 1) & ~(page - 1);
        const uintptr_t end = (library->dlpi_addr + segment.p_vaddr + segment.p_memsz) & ~(page - 1);
        if (end > start)
            madvise(reinterpret_cast<void *>(start), end - start, MADV_DONTNEED);
    }
    return 0;
}

} // namespace

std::unique_ptr<SpeechEngine> createFliteEngine()
{
    return std::make_unique<FliteEngine>();
}

void releaseFliteVoicePages()
{
    dl_iterate_phdr(&dropReadOnlyVoicePages, nullptr);
}

} // namespace speech
