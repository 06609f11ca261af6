#include "standinquiz.h"

#include "appearance/colortable.h"
#include "appearance/frmcfonts.h"
#include "appearance/tiledbackground.h"
#include "forms/colorvalue.h"
#include "forms/controls.h"
#include "forms/picturebox.h"
#include "forms/twips.h"
#include "forms/windowregistry.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

using CFonts::ColorTable;

namespace {

// Matches Option1's order: button 0 picks back colours, button 1 fore colours.
enum Kind { Back, Fore };

// Colour the table currently shows for an index; value() throws for an index with no shown colour,
// so callers pass only valid indexes.
QColor shown(int index)
{
    return forms::colorFromValue(ColorTable.shownColor(index).value());
}

// Base is the background and Text the text colour, the two palette roles the tests compare against
// picked colours.
QColor back(const QWidget *box)
{
    return box->palette().color(QPalette::Base);
}

QColor fore(const QWidget *box)
{
    return box->palette().color(QPalette::Text);
}

double points(const QWidget *box)
{
    return box->font().pointSizeF();
}

void setPoints(QWidget *box, double size)
{
    QFont font = box->font();
    font.setPointSizeF(size);
    box->setFont(font);
}

} // namespace

class tst_FrmCFonts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void load();
    void palette();
    void pickIndex_data();
    void pickIndex();
    void pickColours_data();
    void pickColours();
    void firstBackPickSetsTheForeColour();
    void outOfRangeIndexStays();
    void pickThroughTheScrolledCanvas();
    void keysMoveTheSwatchIntoView_data();
    void keysMoveTheSwatchIntoView();
    void keyPicksAsTheMouseDoes_data();
    void keyPicksAsTheMouseDoes();
    void swatchMarkIsPaintedOverTheCanvas();
    void larger();
    void smaller_data();
    void smaller();
    void largestSize();
    void boldOutOfStep();
    void italic();
    void listClick();
    void withoutTheQuizWindow();
    void secondOpeningKeepsEverything();
    void exitUnloads();

private:
    frmFlash *m_quiz = nullptr;
    frmCFonts *m_fonts = nullptr;
    void open();
};

void tst_FrmCFonts::initTestCase()
{
    // Fixing 15 twips per pixel makes the twip layouts come out at known pixel sizes on any
    // screen.
    forms::setTwipsPerPixelOverride(15, 15);
    auto &registry = forms::WindowRegistry::instance();
    registry.registerWindow<frmFlash>();
    // Both window types must be registered before the registry can show or unload them by type.
    registry.registerWindow<frmCFonts>();
}

void tst_FrmCFonts::open()
{
    auto &registry = forms::WindowRegistry::instance();
    // The quiz window is shown first so it is already loaded when the font window opens;
    // withoutTheQuizWindow covers the case where it is absent.
    m_quiz = registry.show<frmFlash>();
    m_fonts = registry.show<frmCFonts>();
    QVERIFY(m_quiz && m_fonts);
}

void tst_FrmCFonts::cleanup()
{
    forms::WindowRegistry::instance().unloadAll();
    // Flushing deferred deletes destroys the windows the unload scheduled for deletion, so the
    // next test's show creates fresh instances.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_quiz = nullptr;
    m_fonts = nullptr;
}

void tst_FrmCFonts::load()
{
    open();
    QCOMPARE(m_fonts->windowTitle(), QStringLiteral("Internet - https://www.parlenta.example/"));
    QCOMPARE(m_fonts->Text1->text(), QStringLiteral("FontSize = 8.25"));
    // The sample starts at 12 points while the status reads 8.25, so on load the status does not
    // reflect the sample.
    QCOMPARE(points(m_fonts->Text5), 12.0);
    QVERIFY(m_fonts->List1->count() > 0);
    QCOMPARE(m_fonts->Text5->toPlainText(), m_fonts->List1->item(0)->text());
    QCOMPARE(m_fonts->Text5->font().family(), m_fonts->List1->item(0)->text());
    QVERIFY(!m_fonts->BoldFlag);
    // 12 is NavajoWhite and 26 is Black, the colours the sample box shows on load.
    QCOMPARE(m_fonts->BackColorIndex, 12);
    QCOMPARE(m_fonts->ForeColorIndex, 26);
    QCOMPARE(back(m_fonts->Text5), QColor(0xFF, 0xDE, 0xAD));
    QCOMPARE(fore(m_fonts->Text5), QColor(Qt::black));
    QVERIFY(m_fonts->Option1[0]->isChecked());
    QCOMPARE(m_fonts->VScroll1->value(), 0);
    QCOMPARE(m_fonts->Picture2->y(), 0);
    // The canvas is 80 rows of 16 pixels, more than the palette's 51 rows, so the scroll bar can
    // move it up under the viewport.
    QCOMPARE(m_fonts->Picture2->height(), 80 * 16);
    QCOMPARE(appearance::tiledBackgroundOf(m_fonts)->cellSize(), QSize(80, 80));
    QVERIFY(m_fonts->Picture4->isHidden());
    // The quiz boxes are not touched by the load.
    QCOMPARE(points(m_quiz->Text1), 14.25);
}

void tst_FrmCFonts::palette()
{
    open();
    const QImage &canvas = m_fonts->Picture2->image();
    for (int i = 0; i < CFonts::ColorCount; ++i) {
        // On a full-colour canvas every shown colour is its hex text's colour.
        QCOMPARE(ColorTable.shownColor(i), CFonts::colorValueOfHexText(ColorTable.hexText(i).value()));
        // Each swatch cell is 24 by 16 pixels, nine to a row; the colour is read 16 pixels in and
        // half a cell down, while x = 24·column and y = 16·row fall on the black outline. Index
        // 26, for example, is row 2, column 8, read at (208, 40).
        const int row = i / 9, column = i % 9;
        QCOMPARE(canvas.pixelColor(24 * column + 16, 16 * row + 8), shown(i));
        // Outlined in black.
        QCOMPARE(canvas.pixelColor(24 * column, 16 * row + 8), QColor(Qt::black));
        QCOMPARE(canvas.pixelColor(24 * column + 12, 16 * row), QColor(Qt::black));
    }
    // Right of the ninth column and below row 50 the canvas stays blank.
    const QColor blank = m_fonts->Picture2->backColor();
    QCOMPARE(canvas.pixelColor(24 * 9 + 8, 8), blank);
    // Row 50 holds only indexes 450 to 454, so its sixth column and all of row 51 stay blank.
    QCOMPARE(canvas.pixelColor(24 * 5 + 12, 16 * 50 + 8), blank);
    QCOMPARE(canvas.pixelColor(12, 16 * 51 + 8), blank);
}

void tst_FrmCFonts::pickIndex_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("index"); // -1000: nothing picked
    // Column is x / 3 for x below 27 and row is y rounded down, giving row·9 + column; e.g. (25.0,
    // 2.5) is column 8, row 2, index 26. A point left of the grid counts as column 0, and rows are
    // unbounded, so drags past the palette still give an index.
    QTest::newRow("first swatch") << 0.5 << 0.5 << 0;
    QTest::newRow("second row starts") << 1.0 << 1.0 << 9;
    QTest::newRow("Black") << 25.0 << 2.5 << 26;
    QTest::newRow("Black's left edge") << 24.0 << 2.0 << 26;
    QTest::newRow("column edge 3") << 3.0 << 0.0 << 1;
    QTest::newRow("LightGreen") << 13.0 << 50.5 << 454;
    // A blank cell or a point below the palette still gives an index past the last entry; only x
    // at 27 or beyond gives none.
    QTest::newRow("blank after LightGreen") << 16.0 << 50.5 << 455;
    QTest::newRow("below row 50") << 0.5 << 60.5 << 540;
    QTest::newRow("dragged above") << 4.0 << -0.5 << -8;
    QTest::newRow("dragged left") << -7.0 << 1.5 << 9;
    QTest::newRow("scrolled at 10") << 0.5 << 10.5 << 90;
    QTest::newRow("last column") << 26.99 << 0.0 << 8;
    QTest::newRow("right of the grid") << 27.0 << 0.5 << -1000;
    QTest::newRow("beyond the canvas") << 40.0 << 3.0 << -1000;
}

void tst_FrmCFonts::pickIndex()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, index);
    const std::optional<int> picked = frmCFonts::pickIndex(x, y);
    // An empty result is mapped to -1000 so it compares against the table's int column.
    QCOMPARE(picked.value_or(-1000), index);
}

void tst_FrmCFonts::pickColours_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("sampleBack");
    QTest::addColumn<int>("sampleFore");
    QTest::addColumn<int>("quizBack"); // -1: the quiz's own white
    QTest::addColumn<int>("quizFore"); // -1: the quiz's own text colour
    // Fore picks leave the quiz's own background in place, hence quizBack -1.
    QTest::newRow("fore Black") << int(Fore) << 25.0 << 2.5 << 12 << 26 << -1 << 26;
    QTest::newRow("fore Purple") << int(Fore) << 24.5 << 13.5 << 12 << 125 << -1 << 125;
    QTest::newRow("back Snow") << int(Back) << 0.5 << 0.5 << 0 << 26 << 0 << 26;
    QTest::newRow("back LightGreen") << int(Back) << 12.5 << 50.2 << 454 << 26 << 454 << 26;
    // A fore pick off the grid changes nothing, but a back pick there still applies the kept
    // colours 12 and 26 to the quiz boxes while the sample stays NavajoWhite.
    QTest::newRow("fore off the grid") << int(Fore) << 16.0 << 50.5 << 12 << 26 << -1 << -1;
    QTest::newRow("back off the grid") << int(Back) << 16.0 << 50.5 << 12 << 26 << 12 << 26;
}

void tst_FrmCFonts::pickColours()
{
    QFETCH(int, kind);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, sampleBack);
    QFETCH(int, sampleFore);
    QFETCH(int, quizBack);
    QFETCH(int, quizFore);
    open();
    // The quiz boxes' colours are read before the pick so unchanged boxes can be compared with
    // their own colours.
    const QColor quizOwnBack = back(m_quiz->Text1);
    const QColor quizOwnFore = fore(m_quiz->Text1);
    m_fonts->Option1[kind == Back ? 0 : 1]->setChecked(true);
    // Calls the mouse-up handler directly with palette coordinates, without the pixel mapping that
    // pickThroughTheScrolledCanvas checks.
    m_fonts->Picture2_MouseUp(x, y);
    QCOMPARE(back(m_fonts->Text5), shown(sampleBack));
    QCOMPARE(fore(m_fonts->Text5), shown(sampleFore));
    for (const QPlainTextEdit *box : {m_quiz->Text1, m_quiz->Text2}) {
        QCOMPARE(back(box), quizBack < 0 ? quizOwnBack : shown(quizBack));
        QCOMPARE(fore(box), quizFore < 0 ? quizOwnFore : shown(quizFore));
    }
}

void tst_FrmCFonts::firstBackPickSetsTheForeColour()
{
    open();
    // The quiz boxes kept a red text from an earlier opening of the window.
    forms::setForeColor(m_quiz->Text1, 0x000000FF);
    forms::setForeColor(m_quiz->Text2, 0x000000FF);
    m_fonts->Picture2_MouseUp(10.0, 0.5); // Gainsboro as back colour
    // (10.0, 0.5) is column 3 of row 0, index 3; the pick also applies ForeColorIndex 26 to the
    // quiz boxes, replacing the red.
    QCOMPARE(back(m_quiz->Text1), shown(3));
    QCOMPARE(fore(m_quiz->Text1), QColor(Qt::black));
    QCOMPARE(fore(m_quiz->Text2), QColor(Qt::black));
}

void tst_FrmCFonts::outOfRangeIndexStays()
{
    open();
    m_fonts->Option1[1]->setChecked(true);
    // (1.0, -0.5) is row -1, column 0, so ForeColorIndex becomes -9, an index with no colour.
    m_fonts->Picture2_MouseUp(1.0, -0.5);
    QCOMPARE(m_fonts->ForeColorIndex, -9);
    forms::setForeColor(m_quiz->Text1, 0x000000FF);
    // Later back-colour picks no longer re-apply the fore colour.
    m_fonts->Option1[0]->setChecked(true);
    m_fonts->Picture2_MouseUp(0.5, 0.5);
    QCOMPARE(back(m_quiz->Text1), shown(0));
    QCOMPARE(fore(m_quiz->Text1), QColor(Qt::red));
    // Until a fore-colour pick on a swatch replaces the index.
    m_fonts->Option1[1]->setChecked(true);
    m_fonts->Picture2_MouseUp(1.0, 6.5); // Turquoise, row 6 column 0
    // Row 6, column 0 is 6·9 + 0 = 54.
    QCOMPARE(m_fonts->ForeColorIndex, 54);
    QCOMPARE(fore(m_quiz->Text1), shown(54));
}

void tst_FrmCFonts::pickThroughTheScrolledCanvas()
{
    open();
    // Real mouse clicks need the window on screen, so the test waits for it to be exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_fonts));
    m_fonts->VScroll1->setValue(10);
    // Scroll value 10 moves the canvas up 10 rows of 16 pixels.
    QCOMPARE(m_fonts->Picture2->y(), -160);
    // Half a row below the viewport's top edge: row 10 of the canvas.
    const QPoint inViewport(4, 8);
    const QPoint onCanvas = m_fonts->Picture2->mapFrom(m_fonts->Picture1, inViewport);
    // 168 / 16 = 10.5 is row 10 and 2 / 24 is column 0, so the click picks index 90.
    QCOMPARE(onCanvas, QPoint(2, 168));
    QTest::mouseClick(m_fonts->Picture2, Qt::LeftButton, {}, onCanvas);
    QCOMPARE(m_fonts->BackColorIndex, 90);
    QCOMPARE(back(m_quiz->Text1), shown(90));
    // Any button picks.
    m_fonts->Option1[1]->setChecked(true);
    // (200, 168) is column 8 (200 / 24 ≈ 8.3) of row 10, index 98.
    QTest::mouseClick(m_fonts->Picture2, Qt::RightButton, {}, QPoint(200, 168));
    QCOMPARE(m_fonts->ForeColorIndex, 98);
}

void tst_FrmCFonts::keysMoveTheSwatchIntoView_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("swatch");
    QTest::addColumn<int>("scroll");
    const QList<int> twentyFiveDown(25, Qt::Key_Down);
    QTest::newRow("right") << QList<int>{Qt::Key_Right} << 1 << 0;
    QTest::newRow("left stops at the first") << QList<int>{Qt::Key_Left} << 0 << 0;
    QTest::newRow("up stops at the top row") << QList<int>{Qt::Key_Right, Qt::Key_Up} << 1 << 0;
    QTest::newRow("right runs on into the next row") << QList<int>(9, Qt::Key_Right) << 9 << 0;
    QTest::newRow("down") << QList<int>{Qt::Key_Down, Qt::Key_Down} << 18 << 0;
    // The viewport shows rows 0 to 21 whole; row 25 brings the palette down 4 rows.
    QTest::newRow("down past the viewport") << twentyFiveDown << 225 << 4;
    // After 22 Ups from swatch 225 the cursor is at row 3, index 27, and the view scrolls back
    // only as far as needed to show it, to 3.
    QTest::newRow("back up scrolls back") << twentyFiveDown + QList<int>(22, Qt::Key_Up) << 27 << 3;
    // Page Down moves ten rows: from swatch 1 to 91.
    QTest::newRow("page down") << QList<int>{Qt::Key_Right, Qt::Key_PageDown} << 91 << 0;
    QTest::newRow("page up stops in the top row") << QList<int>{Qt::Key_PageDown, Qt::Key_Right, Qt::Key_PageUp}
                                                  << 1 << 0;
    // End goes to 454 in row 50; a scroll of 29 rows puts row 50 at the bottom of the 22 whole
    // rows shown.
    QTest::newRow("end") << QList<int>{Qt::Key_End} << 454 << 29;
    QTest::newRow("down stops at the last row") << QList<int>{Qt::Key_End, Qt::Key_Down} << 454 << 29;
    QTest::newRow("down stops above the blank cells")
        << QList<int>{Qt::Key_End, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down} << 454 << 29;
    // From swatch 0, six Page Downs would pass row 50, but the cursor stops at 450, the last entry
    // in column 0.
    QTest::newRow("page down stops at the last full column") << QList<int>{Qt::Key_End, Qt::Key_Home,
                                                                            Qt::Key_Left, Qt::Key_PageDown,
                                                                            Qt::Key_PageDown, Qt::Key_PageDown,
                                                                            Qt::Key_PageDown, Qt::Key_PageDown,
                                                                            Qt::Key_PageDown}
                                                              << 450 << 29;
    QTest::newRow("home") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0 << 0;
}

void tst_FrmCFonts::keysMoveTheSwatchIntoView()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, swatch);
    QFETCH(int, scroll);
    open();
    for (const int key : keys)
        QTest::keyClick(m_fonts->Picture2, Qt::Key(key));
    // currentSwatch is the keyboard cursor; the focus rectangle drawn on the canvas must match
    // that swatch's rectangle.
    QCOMPARE(m_fonts->currentSwatch(), swatch);
    QCOMPARE(m_fonts->VScroll1->value(), scroll);
    QCOMPARE(m_fonts->Picture2->focusRect(), frmCFonts::swatchRect(swatch));
    const QRect inViewport = frmCFonts::swatchRect(swatch).translated(m_fonts->Picture2->pos());
    // Shifted by the canvas offset, the swatch must lie wholly inside the viewport after every key
    // sequence.
    QVERIFY(m_fonts->Picture1->rect().contains(inViewport));
    // Moving picks nothing.
    QCOMPARE(m_fonts->BackColorIndex, 12);
    QCOMPARE(m_fonts->ForeColorIndex, 26);
}

// Space or Enter on a swatch has the effect of a mouse release on it.
void tst_FrmCFonts::keyPicksAsTheMouseDoes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("swatch");
    QTest::newRow("fore Black with Space") << int(Fore) << int(Qt::Key_Space) << 26;
    QTest::newRow("back Purple with Return") << int(Back) << int(Qt::Key_Return) << 125;
    QTest::newRow("back LightGreen with Enter") << int(Back) << int(Qt::Key_Enter) << 454;
}

void tst_FrmCFonts::keyPicksAsTheMouseDoes()
{
    QFETCH(int, kind);
    QFETCH(int, key);
    QFETCH(int, swatch);
    // Snapshot, as text, of every colour and index a pick can change, so the mouse run and the key
    // run compare as two lists.
    const auto looks = [this] {
        return QStringList{back(m_fonts->Text5).name(), fore(m_fonts->Text5).name(), back(m_quiz->Text1).name(),
                           fore(m_quiz->Text1).name(), back(m_quiz->Text2).name(), fore(m_quiz->Text2).name(),
                           QString::number(m_fonts->BackColorIndex), QString::number(m_fonts->ForeColorIndex),
                           QString::number(m_fonts->BackColorValue)};
    };
    open();
    QVERIFY(QTest::qWaitForWindowExposed(m_fonts));
    m_fonts->Option1[kind == Back ? 0 : 1]->setChecked(true);
    m_fonts->setCurrentSwatch(swatch); // scrolled into view, so the mouse can reach it
    QTest::mouseClick(m_fonts->Picture2, Qt::LeftButton, {}, frmCFonts::swatchRect(swatch).center());
    const QStringList byMouse = looks();
    // cleanup() resets to fresh windows here, so the keyboard run starts from the same state as
    // the mouse run.
    cleanup();

    open();
    m_fonts->Option1[kind == Back ? 0 : 1]->setChecked(true);
    m_fonts->setCurrentSwatch(swatch);
    QTest::keyClick(m_fonts->Picture2, Qt::Key(key));
    QCOMPARE(looks(), byMouse);
    QCOMPARE(kind == Back ? m_fonts->BackColorIndex : m_fonts->ForeColorIndex, swatch);
}

// The mark of the keyboard's swatch shows on screen but never enters the
// canvas, whose colours are the ones the picks read back.
void tst_FrmCFonts::swatchMarkIsPaintedOverTheCanvas()
{
    open();
    QVERIFY(QTest::qWaitForWindowExposed(m_fonts));
    m_fonts->activateWindow();
    // Keyboard focus, and with it the swatch mark, needs the window to be active.
    QVERIFY(QTest::qWaitForWindowActive(m_fonts));
    // Copy of the canvas taken before any key, to prove that moving the mark does not draw into
    // it.
    const QImage canvas = m_fonts->Picture2->image();
    m_fonts->Picture2->setFocus(Qt::TabFocusReason);
    QTest::keyClick(m_fonts->Picture2, Qt::Key_Down);
    QCOMPARE(m_fonts->Picture2->image(), canvas);
    const QRect swatch = frmCFonts::swatchRect(9);
    const QImage onScreen = m_fonts->Picture2->grab().toImage();
    // Light on the outline, dark inside it and outside it, on BlanchedAlmond.
    const int middle = swatch.center().x();
    QCOMPARE(QColor(onScreen.pixel(middle, swatch.top())), QColor(Qt::white));
    QCOMPARE(QColor(onScreen.pixel(middle, swatch.top() + 1)), QColor(Qt::black));
    QCOMPARE(QColor(onScreen.pixel(middle, swatch.top() - 1)), QColor(Qt::black));
    QCOMPARE(QColor(onScreen.pixel(middle, swatch.center().y())), shown(9));
    m_fonts->Text5->setFocus(Qt::TabFocusReason);
    // Once the canvas loses focus the mark is gone and the outline is black again.
    QCOMPARE(QColor(m_fonts->Picture2->grab().toImage().pixel(middle, swatch.top())), QColor(Qt::black));
}

void tst_FrmCFonts::larger()
{
    open();
    // cmdAction[1] enlarges: the sample goes from 12 to 14 points, each quiz box gains 3, from
    // 14.25 to 17.25, and the status shows the sample's new size.
    QTest::mouseClick(m_fonts->cmdAction[1], Qt::LeftButton);
    QCOMPARE(points(m_fonts->Text5), 14.0);
    QCOMPARE(points(m_quiz->Text1), 17.25);
    QCOMPARE(points(m_quiz->Text2), 17.25);
    QCOMPARE(m_fonts->Text1->text(), QStringLiteral("FontSize = 14"));
}

void tst_FrmCFonts::smaller_data()
{
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");
    // Smaller takes 2 points off the sample and each quiz box; from 3 the result is 1, while from
    // 2 and from 1.5 both end at 2.
    QTest::newRow("ordinary") << 14.25 << 12.25;
    QTest::newRow("3 is asked for 1") << 3.0 << 1.0;
    QTest::newRow("2 stays 2") << 2.0 << 2.0;
    QTest::newRow("below 2 is raised to 2") << 1.5 << 2.0;
}

void tst_FrmCFonts::smaller()
{
    QFETCH(double, before);
    QFETCH(double, after);
    open();
    setPoints(m_quiz->Text1, before);
    setPoints(m_fonts->Text5, before);
    QTest::mouseClick(m_fonts->cmdAction[2], Qt::LeftButton);
    QCOMPARE(points(m_quiz->Text1), after);
    // Text2 starts at 14.25 in every row, so it always ends at 12.25.
    QCOMPARE(points(m_quiz->Text2), 12.25);
    QCOMPARE(points(m_fonts->Text5), after);
    QCOMPARE(m_fonts->Text1->text(), frmCFonts::statusText(after, false));
}

void tst_FrmCFonts::largestSize()
{
    open();
    // From 1637 the press must land exactly on LargestPoints, so the enlarged size is capped
    // there.
    setPoints(m_quiz->Text1, 1637);
    QTest::mouseClick(m_fonts->cmdAction[1], Qt::LeftButton);
    QCOMPARE(points(m_quiz->Text1), frmCFonts::LargestPoints);
}

void tst_FrmCFonts::boldOutOfStep()
{
    open();
    // The quiz boxes were made bold in an earlier opening of the window.
    for (QPlainTextEdit *box : {m_quiz->Text1, m_quiz->Text2}) {
        QFont font = box->font();
        font.setBold(true);
        box->setFont(font);
    }
    // cmdAction[0] toggles BoldFlag, which drives the sample and the status, but it flips each
    // quiz box's own weight, so boxes that were already bold become plain.
    QTest::mouseClick(m_fonts->cmdAction[0], Qt::LeftButton);
    QVERIFY(m_fonts->Text5->font().bold());
    QVERIFY(!m_quiz->Text1->font().bold());
    QVERIFY(!m_quiz->Text2->font().bold());
    QVERIFY(m_fonts->BoldFlag);
    QCOMPARE(m_fonts->Text1->text(), QStringLiteral("FontSize = 12 Bold"));
    // "+" keeps the weight in the status.
    QTest::mouseClick(m_fonts->cmdAction[1], Qt::LeftButton);
    QCOMPARE(m_fonts->Text1->text(), QStringLiteral("FontSize = 14 Bold"));
    QTest::mouseClick(m_fonts->cmdAction[0], Qt::LeftButton);
    QCOMPARE(m_fonts->Text1->text(), QStringLiteral("FontSize = 14"));
    // The second press clears BoldFlag and flips the quiz boxes back to bold.
    QVERIFY(m_quiz->Text1->font().bold());
}

void tst_FrmCFonts::italic()
{
    open();
    QFont font = m_quiz->Text2->font();
    font.setItalic(true);
    m_quiz->Text2->setFont(font);
    // cmdAction[3] flips italic on each box separately: Text2, already italic, turns plain while
    // Text1 turns italic, and the status is left alone.
    QTest::mouseClick(m_fonts->cmdAction[3], Qt::LeftButton);
    QVERIFY(m_fonts->Text5->font().italic());
    QVERIFY(m_quiz->Text1->font().italic());
    QVERIFY(!m_quiz->Text2->font().italic());
    QCOMPARE(m_fonts->Text1->text(), QStringLiteral("FontSize = 8.25"));
}

void tst_FrmCFonts::listClick()
{
    open();
    QVERIFY(m_fonts->List1->count() > 1);
    QListWidgetItem *item = m_fonts->List1->item(m_fonts->List1->count() - 1);
    m_fonts->List1->scrollToItem(item);
    // Clicking the row through the list's viewport goes through the real selection path instead of
    // setCurrentRow.
    QTest::mouseClick(m_fonts->List1->viewport(), Qt::LeftButton, {},
                      m_fonts->List1->visualItemRect(item).center());
    const QString family = item->text();
    QCOMPARE(m_fonts->Text5->toPlainText(), family);
    QCOMPARE(m_fonts->Text5->font().family(), family);
    QCOMPARE(m_quiz->Text1->font().family(), family);
    QCOMPARE(m_quiz->Text2->font().family(), family);
    // A family change leaves every size alone.
    QCOMPARE(points(m_quiz->Text1), 14.25);
    QCOMPARE(points(m_fonts->Text5), 12.0);
    QCOMPARE(m_fonts->Text1->text(), QStringLiteral("FontSize = 8.25"));
}

void tst_FrmCFonts::withoutTheQuizWindow()
{
    // Only the font window is shown here; every control must still work with no quiz boxes to
    // update.
    m_fonts = forms::WindowRegistry::instance().show<frmCFonts>();
    QVERIFY(m_fonts);
    QTest::mouseClick(m_fonts->cmdAction[1], Qt::LeftButton);
    QCOMPARE(points(m_fonts->Text5), 14.0);
    QTest::mouseClick(m_fonts->cmdAction[0], Qt::LeftButton);
    QVERIFY(m_fonts->Text5->font().bold());
    m_fonts->Picture2_MouseUp(0.5, 0.5);
    QCOMPARE(back(m_fonts->Text5), shown(0));
    m_fonts->List1->setCurrentRow(0);
    QCOMPARE(m_fonts->Text5->toPlainText(), m_fonts->List1->item(0)->text());
}

void tst_FrmCFonts::secondOpeningKeepsEverything()
{
    open();
    m_fonts->VScroll1->setValue(7);
    m_fonts->List1->setCurrentRow(1);
    QTest::mouseClick(m_fonts->cmdAction[1], Qt::LeftButton);
    m_fonts->Picture2_MouseUp(0.5, 0.5);
    const QString status = m_fonts->Text1->text();
    const QString sample = m_fonts->Text5->toPlainText();
    const int entries = m_fonts->List1->count();

    // Showing a loaded window again returns the same instance without reloading it, so scroll,
    // list row, status, sample and picks all survive.
    auto *again = forms::WindowRegistry::instance().show<frmCFonts>();
    QCOMPARE(again, m_fonts);
    QCOMPARE(m_fonts->VScroll1->value(), 7);
    QCOMPARE(m_fonts->Picture2->y(), -7 * 16);
    QCOMPARE(m_fonts->List1->currentRow(), 1);
    QCOMPARE(m_fonts->List1->count(), entries);
    QCOMPARE(m_fonts->Text1->text(), status);
    QCOMPARE(m_fonts->Text5->toPlainText(), sample);
    QCOMPARE(points(m_fonts->Text5), 14.0);
    QCOMPARE(m_fonts->BackColorIndex, 0);
}

void tst_FrmCFonts::exitUnloads()
{
    open();
    QTest::mouseClick(m_fonts->cmdAction[1], Qt::LeftButton);
    // Command1 closes and unloads the window; its deletion is deferred, so posted deletes are
    // flushed before it is reopened.
    QTest::mouseClick(m_fonts->Command1, Qt::LeftButton);
    QVERIFY(!forms::WindowRegistry::instance().isLoaded(QStringLiteral("frmCFonts")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The quiz boxes keep what the window gave them; a new opening starts afresh.
    QCOMPARE(points(m_quiz->Text1), 17.25);
    m_fonts = forms::WindowRegistry::instance().show<frmCFonts>();
    // The new instance loads from scratch: 12 points, the 8.25 status and NavajoWhite as back
    // colour.
    QCOMPARE(points(m_fonts->Text5), 12.0);
    QCOMPARE(m_fonts->Text1->text(), QStringLiteral("FontSize = 8.25"));
    QCOMPARE(m_fonts->BackColorIndex, 12);
}

QTEST_MAIN(tst_FrmCFonts)
#include "tst_frmcfonts.moc"
