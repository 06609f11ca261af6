#include "speech/mouthshapes.h"

#include <QList>
#include <QString>

#include <array>

namespace speech {

namespace {

struct MouthRow
{
    MouthShape shape;
    const char16_t *symbols; // IPA letters; each one on its own decides the mouth
};

// The one table from sound to mouth. A phoneme is looked up by its first IPA
// letter (so a diphthong shows the mouth it starts with); letters not listed
// are consonants made behind the lips, which show the mouth barely open.
constexpr std::array MouthTable{
    // Lips shut: bilabial stops and nasals, and f/v with the lip on the teeth.
    MouthRow{MouthShape::Closed, u"mbpɱɸβfv"},
    // Open vowels: the jaw drops furthest.
    MouthRow{MouthShape::Wide4, u"aɑæɶ"},
    // Open-mid unrounded vowels.
    MouthRow{MouthShape::Wide3, u"ɛʌɐɜɞ"},
    // Mid and central vowels.
    MouthRow{MouthShape::Wide2, u"eəɚɘɤ"},
    // Close unrounded vowels: spread lips, small opening.
    MouthRow{MouthShape::Wide1, u"iɪɨɯᵻj"},
    // Rounded mid and open vowels.
    MouthRow{MouthShape::Medium, u"oɔɒøɵœ"},
    // Rounded close vowels, w, and the protruded-lip fricatives.
    MouthRow{MouthShape::Narrow, u"uʊʉyʏwʍɥʃʒ"},
};

constexpr MouthShape ConsonantMouth = MouthShape::Wide1;

// Marks that qualify a letter without being one: stress, length, syllable and
// tie marks and the modifier letters for aspiration, palatalisation, rounding.
bool isQualifier(char32_t c)
{
    switch (c) {
    case U'ˈ': case U'ˌ': case U'ː': case U'ˑ': case U'.': case U'‿': case U'͡':
    case U'ʰ': case U'ʲ': case U'ʷ': case U'ˠ': case U'ˤ': case U'ʼ': case U'-':
    case U'_': case U' ':
        return true;
    default:
        return QChar::category(c) == QChar::Mark_NonSpacing
            || QChar::category(c) == QChar::Mark_SpacingCombining;
    }
}

} // namespace

MouthShape mouthShapeForPhoneme(QStringView ipa)
{
    for (const char32_t c : ipa.toUcs4()) {
        if (isQualifier(c))
            continue;
        for (const MouthRow &row : MouthTable) {
            for (const char16_t *s = row.symbols; *s; ++s) {
                if (*s == c)
                    return row.shape;
            }
        }
        return ConsonantMouth;
    }
    // Nothing but marks, or nothing at all: a pause.
    return MouthShape::Closed;
}

} // namespace speech
