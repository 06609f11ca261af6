#pragma once

#include "appearance/quizlooks.h"
#include "forms/form.h"

#include <QtGlobal>

#include <array>
#include <functional>
#include <optional>

class QLineEdit;
class QRect;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace forms {
class PictureBox;
}

// The fonts and colours window: changes the typeface, size, weight, slant
// and colours of the quiz window's question and answer boxes, showing the
// result in its own sample box. The colours come from a palette of the 455
// named colours.
class frmCFonts : public forms::Form
{
    Q_OBJECT

public:
    // Font sizes the boxes are kept within, in points. Qt draws text of any
    // size, but beyond this a single character no longer fits the boxes.
    static constexpr double SmallestPoints = 1.0;
    static constexpr double LargestPoints = 1638.0;

    // The palette grid: nine swatches a row, each 3 by 1 character units.
    static constexpr int SwatchesPerRow = 9;
    static constexpr int SwatchWidthUnits = 3;
    static constexpr int CanvasRows = 80;

    explicit frmCFonts(QWidget *parent = nullptr);

    void load() override;

    void FillFontList();
    void DrawPalette();

    // The swatch index a release at (x, y) in character units of the canvas
    // picks: row x 9 + column. Nothing right of the ninth column (x >= 27).
    static std::optional<int> pickIndex(double x, double y);

    // The release on the canvas, in its character units; any button picks.
    void Picture2_MouseUp(double x, double y);

    // The swatch the keyboard stands on (marked while the palette has the
    // focus) and the one that Space, Enter or the accessibility bus's Press
    // picks. Moving it scrolls the palette to show it.
    int currentSwatch() const { return m_currentSwatch; }
    void setCurrentSwatch(int index);
    // Picks the swatch exactly as a mouse release on its middle does.
    void pickSwatch(int index);
    // Where swatch 'index' is drawn on the canvas, outline included.
    static QRect swatchRect(int index);
    // The four buttons: 0 "Bold", 1 "+", 2 "-", 3 "Italic".
    void cmdAction_Click(int index);
    void List1_Click();

    // The status text of "+", "-" and "Bold".
    static QString statusText(double points, bool bold);

    // One character unit of the palette in pixels on this screen.
    static double unitWidthPixels();
    static double unitHeightPixels();

    QLineEdit *Text2 = nullptr;
    std::array<QRadioButton *, 2> Option1{};
    forms::PictureBox *Picture1 = nullptr;
    forms::PictureBox *Picture2 = nullptr;
    QScrollBar *VScroll1 = nullptr;
    QLineEdit *Text1 = nullptr;
    std::array<QPushButton *, 4> cmdAction{};
    QListWidget *List1 = nullptr;
    QPlainTextEdit *Text5 = nullptr;
    QPushButton *Command1 = nullptr;
    forms::PictureBox *Picture4 = nullptr;

    bool BoldFlag = false;
    // Indices into the colour table; a pick off the grid may leave an index
    // outside 0 to 454 here, and the steps that would use it are skipped.
    int ForeColorIndex = 26;
    int BackColorIndex = 12;
    quint32 BackColorValue = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using Box = appearance::QuizLooks::Box;

    void createControls();
    void setUpControls();
    void createConnections();
    void scrollCanvas(int value);
    void moveCurrentSwatch(int index);
    void scrollToSwatch(int index);
    bool paletteKeyPress(int key);

    // The quiz window's boxes, skipped when the quiz window is not open.
    appearance::QuizLooks *quiz() const;
    void changeQuizFonts(const std::function<QFont(const QFont &)> &change);
    void setQuizForeColor(quint32 foreColor);
    void setQuizBackColor(quint32 backColor);

    int m_currentSwatch = 0;
};
