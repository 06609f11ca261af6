#pragma once

#include "binary/error.h"

#include <QObject>
#include <QtGlobal>

class QFont;
class QString;

namespace appearance {

// What the appearance windows may change in the quiz window: the font and
// colours of its question and answer boxes, and the picture of its tile box.
// The quiz window offers it; the fonts window and the tile chooser find it in
// the window registry, so neither knows the quiz window's controls.
class QuizLooks
{
public:
    enum class Box { Question, Answer };
    // The order in which a change reaches the boxes.
    static constexpr Box Boxes[] = {Box::Question, Box::Answer};

    virtual ~QuizLooks() = default;

    virtual QFont boxFont(Box box) const = 0;
    virtual void setBoxFont(Box box, const QFont &font) = 0;
    // Colours are colour values (0x00BBGGRR or a system colour).
    virtual void setBoxForeColor(Box box, quint32 foreColor) = 0;
    virtual void setBoxBackColor(Box box, quint32 backColor) = 0;

    // Loads a picture file into the tile box; the background repaints at
    // once. On failure the tile stays as it was.
    virtual binary::ErrorOr<void> loadTile(const QString &path) = 0;
};

} // namespace appearance

Q_DECLARE_INTERFACE(appearance::QuizLooks, "parlenta.appearance.QuizLooks")
