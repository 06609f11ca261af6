/*
 * Stands in for the quiz window in the appearance tests, so the font and colour window has real
 * boxes and a tile box to act on. The constructor lays out the picture box and the two text boxes
 * in twips. load() sets up the tiled background and records whether the tile loaded, and any error
 * text, for tests to read. The QuizLooks overrides send Box::Question to Text1 and every other box
 * to Text2.
 */
#pragma once

#include "appearance/quizlooks.h"
#include "appearance/tiledbackground.h"
#include "forms/controls.h"
#include "forms/fonts.h"
#include "forms/form.h"
#include "forms/picturebox.h"
#include "forms/twips.h"

#include <QEvent>
#include <QPlainTextEdit>

// A quiz window reduced to what the appearance windows use: the question
// and answer boxes, the tile box, and the tiled background set up as the
// real window's load does, offered through QuizLooks as the real window
// offers them. It counts its paint events.
class frmFlash : public forms::Form, public appearance::QuizLooks
{
    Q_OBJECT
    Q_INTERFACES(appearance::QuizLooks)

public:
    explicit frmFlash(QWidget *parent = nullptr)
        : forms::Form(parent)
    {
        // At 15 twips per pixel, the scale tst_frmcfonts forces, this client area comes to 729 by
        // 464 pixels.
        forms::setClientSize(this, 10935, 6960, false);
        Picture4 = new forms::PictureBox(this);
        Picture4->setObjectName(QStringLiteral("Picture4"));
        forms::placeControl(Picture4, {300, -240, 1500, 1500});
        Text1 = makeBox("Text1", {255, 1830, 8000, 2000});
        Text2 = makeBox("Text2", {240, 3960, 8000, 2000});
    }

    void load() override
    {
        const binary::ErrorOr<void> tile = appearance::setUpQuizBackground(this, Picture4);
        tileLoaded = tile.hasValue();
        tileError = tile.errorMessage();
    }

    // Counts each paint before passing the event on, so a test can see how many repaints a change
    // caused.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paintCount;
        return forms::Form::event(event);
    }

    QFont boxFont(Box box) const override { return textBox(box)->font(); }
    void setBoxFont(Box box, const QFont &font) override { textBox(box)->setFont(font); }
    void setBoxForeColor(Box box, quint32 foreColor) override { forms::setForeColor(textBox(box), foreColor); }
    void setBoxBackColor(Box box, quint32 backColor) override { forms::setBackColor(textBox(box), backColor); }
    binary::ErrorOr<void> loadTile(const QString &path) override { return Picture4->loadPicture(path); }

    forms::PictureBox *Picture4 = nullptr;
    QPlainTextEdit *Text1 = nullptr;
    QPlainTextEdit *Text2 = nullptr;
    bool tileLoaded = false;
    QString tileError;
    int paintCount = 0;

private:
    // Any box other than the question box resolves to Text2, so the two QuizLooks boxes always map
    // onto these two widgets.
    QPlainTextEdit *textBox(Box box) const { return box == Box::Question ? Text1 : Text2; }

    QPlainTextEdit *makeBox(const char *name, const forms::TwipRect &place)
    {
        auto *box = new QPlainTextEdit(this);
        box->setObjectName(QLatin1String(name));
        // Both boxes start in Arial at 14.25 points, the size the font window's size tests expect
        // of the quiz boxes.
        box->setFont(forms::makeFont({QStringLiteral("Arial"), 14.25}));
        forms::placeControl(box, place);
        return box;
    }
};
