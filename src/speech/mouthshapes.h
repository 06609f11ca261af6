#pragma once

#include <QMetaType>
#include <QStringView>

namespace speech {

// The seven mouth overlays a character file carries for lip sync, from a shut
// mouth through four degrees of an open, spread mouth to two rounded ones.
enum class MouthShape : quint8 {
    Closed,
    Wide1,
    Wide2,
    Wide3,
    Wide4,
    Medium,
    Narrow,
};

inline constexpr int MouthShapeCount = 7;

// The mouth that shows while the phoneme is heard. The phoneme is an IPA name
// as the synthesizer reports it ("ˈa", "oʊ", "tʃ"); an empty name is a pause.
MouthShape mouthShapeForPhoneme(QStringView ipa);

} // namespace speech

Q_DECLARE_METATYPE(speech::MouthShape)
