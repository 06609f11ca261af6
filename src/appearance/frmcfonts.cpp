/*
 * Runs the fonts and colours window: a scrollable grid of the 455 named colours, a font list, size
 * and style buttons, and a sample box. load fills the colour table, draws the palette (recording
 * each swatch's shown colour), fills the font list and sets the NavajoWhite-on-black start
 * colours. A mouse release, or Space or Enter on the canvas, turns a position into a table index
 * and sends that entry's shown colour to the sample. When a window offering QuizLooks is open, the
 * colour also goes to every quiz box. Positions are kept in units of 120 by 240 twips, and one
 * unit down is one palette row.
 */
#include "appearance/frmcfonts.h"

#include "appearance/colortable.h"
#include "appearance/paletteaccessibility.h"
#include "appearance/quizlooks.h"
#include "appearance/tiledbackground.h"
#include "appearance/windowsupport.h"
#include "forms/colorvalue.h"
#include "forms/controls.h"
#include "forms/fonts.h"
#include "forms/picturebox.h"
#include "forms/programinfo.h"
#include "forms/twips.h"
#include "forms/windowregistry.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Back colour of the palette viewport Picture1; the system colour values below colour the other
// controls.
constexpr quint32 LightGrey = 0x00C0C0C0;
constexpr quint32 ScrollBarColor = forms::systemColorValue(forms::ScrollBar);
constexpr quint32 MenuColor = forms::systemColorValue(forms::Menu);
constexpr quint32 WindowColor = forms::systemColorValue(forms::WindowBackground);
constexpr quint32 InactiveBorderColor = forms::systemColorValue(forms::InactiveBorder);
constexpr quint32 ActiveBorderColor = forms::systemColorValue(forms::ActiveBorder);
// One unit is 120 twips across and 240 twips down. Palette rows are one unit high, and each
// scroll-bar step moves the canvas by one row.
constexpr int TwipsPerUnitX = 120;
constexpr int TwipsPerUnitY = 240;
constexpr int ScrollMaximum = 43;
constexpr int ScrollLargeChange = 10;
// Entry 12 of the table is NavajoWhite and entry 26 is Black, the start back and fore colours of
// the sample.
constexpr int NavajoWhiteIndex = 12;
constexpr int BlackIndex = 26;
// The sample's size once FillFontList has run; StartStatus is the status text set at the same
// time.
constexpr double SampleStartPoints = 12.0;
constexpr char StartStatus[] = "FontSize = 8.25";
// Page Up and Page Down move the keyboard's swatch by this many rows, as a
// click in the scroll bar's track moves the palette.
constexpr int SwatchRowsAPage = ScrollLargeChange;

// Indexes into the cmdAction array. They match the cmdAction(n) control names, not the Tab order.
enum Action { BoldAction = 0, LargerAction = 1, SmallerAction = 2, ItalicAction = 3 };

// Every size change goes through this, so a font never leaves the SmallestPoints to LargestPoints
// range.
double clampPoints(double points)
{
    return std::clamp(points, frmCFonts::SmallestPoints, frmCFonts::LargestPoints);
}

double pointsOf(const QWidget *box)
{
    return box->font().pointSizeF();
}

// Takes the font by value and returns the changed copy, so no box's font is altered in place.
QFont withPoints(QFont font, double points)
{
    font.setPointSizeF(clampPoints(points));
    return font;
}

QFont withFamily(QFont font, const QString &family)
{
    font.setFamilies({family});
    return font;
}

QFont withBoldTurned(QFont font)
{
    font.setBold(!font.bold());
    return font;
}

QFont withItalicTurned(QFont font)
{
    font.setItalic(!font.italic());
    return font;
}

} // namespace

// Controls are created, set up, and only then connected, so the value changes made during setup
// reach no handler. Filling and drawing wait for load.
frmCFonts::frmCFonts(QWidget *parent)
    : forms::Form(parent)
{
    setUpWindow(QString::fromLatin1(programinfo::WindowCaption), Border::FixedSingle);
    appearance::installPaletteAccessibility();
    // The window is about 8415 x 6840 twips outside; its client area is made
    // tall enough that "Exit" (bottom edge at 6630) shows whole under any
    // title bar.
    forms::setClientSize(this, 8325, 6720, true);
    forms::setWindowBackColor(this, InactiveBorderColor);
    createControls();
    setUpControls();
    createConnections();
}

// Pixels per unit. At 15 twips a pixel this is 120 / 15 = 8 across, and 240 / 15 = 16 down.
double frmCFonts::unitWidthPixels()
{
    return TwipsPerUnitX / forms::TwipsPerPixelX();
}

double frmCFonts::unitHeightPixels()
{
    return TwipsPerUnitY / forms::TwipsPerPixelY();
}

void frmCFonts::createControls()
{
    using Kind = forms::ControlKind;
    using Setting = forms::ControlSetting;
    const forms::FontSpec optionFont{QStringLiteral("MS Sans Serif"), 12, true};
    const forms::FontSpec statusFont{QStringLiteral("MS Sans Serif"), 12, true};
    const forms::FontSpec signFont{QStringLiteral("MS Sans Serif"), 13.5};

    // The tile box comes first: it lies beneath everything else. Text2 is a
    // backdrop behind the two option buttons, passed by Tab as it holds
    // nothing; Picture1 is the palette's
    // viewport, and inside it Picture2 the canvas the grid is drawn on.
    const forms::ControlSpec controls[] = {
        {.slot = &Picture4, .name = "Picture4", .kind = Kind::PictureBox, .place = {1005, 6165, 915, 630},
         .picture = QStringLiteral(":/pictures/bluemottle.png")},
        {.slot = &Text2, .name = "Text2", .kind = Kind::TextBox, .place = {270, 315, 3915, 360},
         .backColor = ScrollBarColor, .settings = Setting::NoTabStop, .accessibleName = tr("Colour choice")},
        {.slot = &Option1[0], .name = "Option1(0)", .kind = Kind::OptionButton, .place = {390, 375, 1560, 270},
         .caption = tr("Backcolor"), .foreColor = forms::colors::Black, .backColor = MenuColor, .font = optionFont,
         .settings = Setting::Selected},
        {.slot = &Option1[1], .name = "Option1(1)", .kind = Kind::OptionButton, .place = {2265, 390, 1530, 255},
         .caption = tr("Forecolor"), .foreColor = forms::colors::Black, .backColor = MenuColor, .font = optionFont},
        {.slot = &Picture1, .name = "Picture1", .kind = Kind::PictureBox, .place = {270, 690, 3615, 5385},
         .backColor = LightGrey},
        {.slot = &Picture2, .name = "Picture2", .kind = Kind::PictureBox, .parent = "Picture1",
         .place = {30, 30, 3510, 5325}, .backColor = WindowColor, .accessibleName = tr("Colour palette")},
        {.slot = &VScroll1, .name = "VScroll1", .kind = Kind::VerticalScrollBar, .place = {3885, 690, 300, 5385},
         .accessibleName = tr("Scroll the palette")},
        {.slot = &Text1, .name = "Text1", .kind = Kind::TextBox, .place = {4320, 315, 3800, 810},
         .caption = tr("Change Font"), .backColor = ActiveBorderColor, .font = statusFont,
         .settings = Setting::Centred, .accessibleName = tr("Font size")},
        {.slot = &cmdAction[LargerAction], .name = "cmdAction(1)", .kind = Kind::Button, .place = {4410, 675, 900, 360},
         .caption = tr("+"), .font = signFont, .accessibleName = tr("Larger")},
        {.slot = &cmdAction[SmallerAction], .name = "cmdAction(2)", .kind = Kind::Button,
         .place = {5325, 675, 900, 360}, .caption = tr("-"), .font = signFont, .accessibleName = tr("Smaller")},
        // After + and -, so Tab visits the buttons in the order they stand.
        {.slot = &cmdAction[BoldAction], .name = "cmdAction(0)", .kind = Kind::Button, .place = {6225, 690, 900, 350},
         .caption = tr("Bold")},
        {.slot = &cmdAction[ItalicAction], .name = "cmdAction(3)", .kind = Kind::Button,
         .place = {7140, 690, 900, 350}, .caption = tr("Italic")},
        {.slot = &List1, .name = "List1", .kind = Kind::ListBox, .place = {4320, 1155, 3795, 3765},
         .settings = Setting::Sorted, .accessibleName = tr("Fonts")},
        {.slot = &Text5, .name = "Text5", .kind = Kind::MultiLineTextBox, .place = {4365, 5235, 3750, 780},
         .caption = QStringLiteral("Text5"), .foreColor = WindowColor, .backColor = ActiveBorderColor,
         .font = forms::FontSpec{QStringLiteral("Arial"), 14.25}, .settings = Setting::Locked,
         .accessibleName = tr("Sample")},
        {.slot = &Command1, .name = "Command1", .kind = Kind::Button, .place = {3765, 6255, 1125, 375},
         .caption = tr("Exit")},
    };
    // Creates the controls in array order, which sets both the stacking and the Tab order.
    forms::createControls(this, controls);
}

void frmCFonts::setUpControls()
{
    {
        // The black outline is drawn once into the viewport's image, inset by one pixel on the
        // right and bottom so that all four sides fall inside it.
        QPainter border(&Picture1->image());
        border.setPen(Qt::black);
        border.drawRect(Picture1->rect().adjusted(0, 0, -1, -1));
    }
    // The value is set to 1 here and to 0 in load. Because load then really changes it,
    // valueChanged fires and scrollCanvas places the canvas at the top.
    VScroll1->setRange(0, ScrollMaximum);
    VScroll1->setSingleStep(1);
    VScroll1->setPageStep(ScrollLargeChange);
    VScroll1->setValue(1);
    // The text stands at the top: the buttons cover the box's lower part.
    Text1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The palette is worked from the keyboard too: Tab reaches it, the arrow
    // keys move a marked swatch, Space or Enter picks it.
    Picture2->setFocusPolicy(Qt::StrongFocus);
    // The focus outline starts on the current swatch, so the first Tab into the palette shows
    // where the arrow keys begin.
    Picture2->setFocusRect(swatchRect(m_currentSwatch));
}

void frmCFonts::createConnections()
{
    // The scroll bar's Change and Scroll both move the canvas.
    connect(VScroll1, &QScrollBar::valueChanged, this, &frmCFonts::scrollCanvas);
    connect(VScroll1, &QScrollBar::sliderMoved, this, &frmCFonts::scrollCanvas);
    // Mouse releases and key presses on the canvas go to eventFilter.
    Picture2->installEventFilter(this);
    // Each button captures its own array index and passes it to cmdAction_Click.
    for (int i = 0; i < 4; ++i)
        connect(cmdAction[i], &QPushButton::clicked, this, [this, i] { cmdAction_Click(i); });
    // A click on an entry, or a new entry chosen from the keyboard; merely
    // tabbing into the list selects nothing and changes no font.
    connect(List1, &QListWidget::itemClicked, this, &frmCFonts::List1_Click);
    // A click that also changes the selection runs List1_Click twice with the same family; the
    // second run sets the same fonts again.
    connect(List1, &QListWidget::itemSelectionChanged, this, &frmCFonts::List1_Click);
    connect(Command1, &QPushButton::clicked, this,
            [this] { forms::WindowRegistry::instance().unload(this); });
    setCancelButton(Command1);
}

// Order matters here. The table is filled before DrawPalette reads its hex texts, and DrawPalette
// records the shown colours before the start colours are looked up.
void frmCFonts::load()
{
    appearance::setUpTiledBackground(this, Picture4);
    // Makes the canvas tall enough for CanvasRows rows of 240 twips; only part of it shows inside
    // the viewport.
    Picture2->resize(Picture2->width(),
                     forms::twipsToPixels(CanvasRows * TwipsPerUnitY, forms::TwipsPerPixelY()));
    BoldFlag = false;
    CFonts::FillColorTable();
    DrawPalette();
    FillFontList();
    VScroll1->setValue(0);

    // The initial selection: NavajoWhite behind black text.
    BackColorIndex = NavajoWhiteIndex;
    // If NavajoWhite was never drawn, the fallback 0x00ADDEFF is the value of its "#FFDEAD".
    // BackColorValue holds the last back colour, which Picture2_MouseUp reuses.
    BackColorValue = CFonts::ColorTable.shownColor(NavajoWhiteIndex).value_or(0x00ADDEFF);
    forms::setBackColor(Text5, BackColorValue);
    ForeColorIndex = BlackIndex;
    forms::setForeColor(Text5, CFonts::ColorTable.shownColor(BlackIndex).value_or(forms::colors::Black));

    appearance::centreOnOwner(this);
}

// Refills the list with the screen's font families and shows the first family's name, in that
// family, in the sample. With no families the sample keeps its font and text; the size and the
// status text are reset either way.
void frmCFonts::FillFontList()
{
    List1->clear();
    for (const QString &family : forms::screenFontFamilies())
        List1->addItem(family);
    const QString first = List1->count() > 0 ? List1->item(0)->text() : QString();
    if (!first.isEmpty()) {
        Text5->setFont(withFamily(Text5->font(), first));
        Text5->setPlainText(first);
    }
    Text5->setFont(withPoints(Text5->font(), SampleStartPoints));
    Text1->setText(QString::fromLatin1(StartStatus));
}

// Lays the swatches out left to right in table order, SwatchesPerRow to a row. Each swatch is
// filled with its hex colour, its displayed pixel is read back into the table, and then it is
// outlined.
void frmCFonts::DrawPalette()
{
    // Every step stands on its own: a step that fails is skipped and the
    // drawing goes on with the next.
    Picture2->clearImage();
    const double unitX = unitWidthPixels();
    const double unitY = unitHeightPixels();
    auto px = [unitX](double x) { return int(std::lround(x * unitX)); };
    auto py = [unitY](double y) { return int(std::lround(y * unitY)); };

    QImage &canvas = Picture2->image();
    QPainter painter(&canvas);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);

    // count is the place in the row of the swatch about to be drawn, counting from 1. At
    // SwatchesPerRow + 1 the drawing wraps to the start of the next row.
    double x = 0;
    int row = 0;
    int count = 1;
    for (int i = 0; i < CFonts::ColorCount; ++i) {
        const std::optional<QString> hex = CFonts::ColorTable.hexText(i);
        // An empty hex text ends the drawing. A text that is not "#RRGGBB" leaves its swatch
        // unfilled, though it is still probed and outlined.
        if (hex && hex->isEmpty())
            break;
        if (count == SwatchesPerRow + 1) {
            x = 0;
            ++row;
            count = 1;
        }
        const int left = px(x);
        const int top = py(row);
        const int right = px(x + SwatchWidthUnits);
        const int bottom = py(row + 1);
        if (const std::optional<quint32> value = hex ? CFonts::colorValueOfHexText(*hex) : std::nullopt)
            painter.fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), forms::colorFromValue(*value));
        // Read back what the canvas really shows, two thirds across the
        // swatch and halfway down, clear of the outline.
        const QPoint probe(px(x + 2), py(row + 0.5));
        // Probes that fall below the canvas's height read nothing, so those entries keep an empty
        // shown colour.
        if (canvas.valid(probe))
            CFonts::ColorTable.setShownColor(i, forms::valueFromColor(QColor(canvas.pixel(probe))));
        painter.drawRect(QRect(left, top, right - left, bottom - top));
        x += SwatchWidthUnits;
        ++count;
    }
    painter.end();
    Picture2->update();
}

// Turns a canvas position in units into a table index: row times SwatchesPerRow, plus the column.
// Positions right of the grid, or not finite, give nothing. An x below 0 counts as column 0, while
// a y below 0 gives a negative index that the table look-ups reject. The index is not checked
// against the table size here.
std::optional<int> frmCFonts::pickIndex(double x, double y)
{
    constexpr double gridRight = SwatchesPerRow * SwatchWidthUnits;
    if (!std::isfinite(x) || !std::isfinite(y) || x >= gridRight)
        return std::nullopt;
    // Rows beyond any screen would overflow the index; such a release picks
    // nothing either.
    const double row = std::floor(y);
    if (std::abs(row) > 1.0e6)
        return std::nullopt;
    const int column = x < 0 ? 0 : int(x / SwatchWidthUnits);
    // Example: x = 1.5 * SwatchWidthUnits and y = 2.5 give row 2 and column 1, so the index is 2 *
    // SwatchesPerRow + 1.
    return int(row) * SwatchesPerRow + column;
}

// Finds the quiz window by what it offers, not by its name. It returns null when none is open, and
// each quiz setter below then does nothing.
appearance::QuizLooks *frmCFonts::quiz() const
{
    return forms::WindowRegistry::instance().findOffering<appearance::QuizLooks>();
}

void frmCFonts::changeQuizFonts(const std::function<QFont(const QFont &)> &change)
{
    if (appearance::QuizLooks *looks = quiz()) {
        for (const Box box : appearance::QuizLooks::Boxes)
            looks->setBoxFont(box, change(looks->boxFont(box)));
    }
}

// Every quiz box gets the one colour.
void frmCFonts::setQuizForeColor(quint32 foreColor)
{
    if (appearance::QuizLooks *looks = quiz()) {
        for (const Box box : appearance::QuizLooks::Boxes)
            looks->setBoxForeColor(box, foreColor);
    }
}

void frmCFonts::setQuizBackColor(quint32 backColor)
{
    if (appearance::QuizLooks *looks = quiz()) {
        for (const Box box : appearance::QuizLooks::Boxes)
            looks->setBoxBackColor(box, backColor);
    }
}

// Applies the picked colour as the back or the fore colour, whichever the option buttons choose.
void frmCFonts::Picture2_MouseUp(double x, double y)
{
    const std::optional<int> picked = pickIndex(x, y);
    if (!picked)
        return;
    const int index = *picked;
    // The quiz boxes are skipped when the quiz window is not open.
    const auto &table = CFonts::ColorTable;

    // For a back colour, an index with no shown colour (out of range or not drawn) keeps the
    // previous BackColorValue, which is applied again.
    if (Option1[0]->isChecked()) {
        BackColorIndex = index;
        if (const auto shown = table.shownColor(BackColorIndex))
            BackColorValue = *shown;
        forms::setBackColor(Text5, BackColorValue);
        setQuizBackColor(BackColorValue);
    } else {
        // For a fore colour, the index is stored even when it has no shown colour; in that case
        // nothing visible changes.
        ForeColorIndex = index;
        if (const auto shown = table.shownColor(ForeColorIndex)) {
            forms::setForeColor(Text5, *shown);
            setQuizForeColor(*shown);
        }
    }
    // After either kind of pick, the quiz fore colour and the sample back colour are set again
    // from the stored indexes. So a back pick also sends the current fore colour to the quiz.
    if (const auto fore = table.shownColor(ForeColorIndex))
        setQuizForeColor(*fore);
    if (const auto back = table.shownColor(BackColorIndex))
        forms::setBackColor(Text5, *back);
}

// Example: 14.25 points with bold gives "FontSize = 14.25 Bold".
QString frmCFonts::statusText(double points, bool bold)
{
    // 'g' writes no trailing zeros: 12 stays "12", 14.25 stays "14.25".
    QString text = QStringLiteral("FontSize = ") + QString::number(points, 'g', 10);
    if (bold)
        text += QStringLiteral(" Bold");
    return text;
}

// On +, the quiz boxes grow by 3 points and the sample by 2. On -, both shrink by 2. Italic leaves
// the status text as it is.
void frmCFonts::cmdAction_Click(int index)
{
    // Each box changes from its own font, so boxes that differ keep differing.
    const auto changeSample = [this](const auto &change) { Text5->setFont(change(Text5->font())); };
    // At 2 points or less the size becomes 2 instead of being lowered; withPoints then clamps it
    // to the allowed range.
    const auto smaller = [](const QFont &font) {
        return withPoints(font, font.pointSizeF() <= 2 ? 2 : font.pointSizeF() - 2);
    };
    switch (index) {
    case LargerAction:
        changeQuizFonts([](const QFont &font) { return withPoints(font, font.pointSizeF() + 3); });
        changeSample([](const QFont &font) { return withPoints(font, font.pointSizeF() + 2); });
        Text1->setText(statusText(pointsOf(Text5), BoldFlag));
        break;
    case SmallerAction:
        changeQuizFonts(smaller);
        changeSample(smaller);
        Text1->setText(statusText(pointsOf(Text5), BoldFlag));
        break;
    case BoldAction:
        changeQuizFonts(withBoldTurned);
        changeSample(withBoldTurned);
        // Read back from the sample after the toggle, so the status text follows the sample's
        // boldness.
        BoldFlag = Text5->font().bold();
        Text1->setText(statusText(pointsOf(Text5), BoldFlag));
        break;
    case ItalicAction:
        changeQuizFonts(withItalicTurned);
        changeSample(withItalicTurned);
        break;
    default:
        break;
    }
}

// Uses the first selected item. With nothing selected, as right after the list is cleared, it does
// nothing.
void frmCFonts::List1_Click()
{
    const QList<QListWidgetItem *> selected = List1->selectedItems();
    if (selected.isEmpty())
        return;
    const QString family = selected.first()->text();
    Text5->setPlainText(family);
    Text5->setFont(withFamily(Text5->font(), family));
    changeQuizFonts([&family](const QFont &font) { return withFamily(font, family); });
}

// Uses the same unit-to-pixel rounding as DrawPalette, so the focus outline lies exactly on the
// drawn swatch.
QRect frmCFonts::swatchRect(int index)
{
    const int row = index / SwatchesPerRow;
    const int column = index % SwatchesPerRow;
    const auto px = [](double x) { return int(std::lround(x * unitWidthPixels())); };
    const auto py = [](double y) { return int(std::lround(y * unitHeightPixels())); };
    const int left = px(column * SwatchWidthUnits);
    const int top = py(row);
    return QRect(left, top, px((column + 1) * SwatchWidthUnits) - left, py(row + 1) - top);
}

// Ignores indexes outside the table. Otherwise it marks the swatch and scrolls its row into view.
void frmCFonts::setCurrentSwatch(int index)
{
    if (!CFonts::ColorTable.isValidIndex(index))
        return;
    moveCurrentSwatch(index);
    scrollToSwatch(index);
}

// Picks at the swatch's centre in units, so a keyboard pick takes the same Picture2_MouseUp path
// as a mouse release.
void frmCFonts::pickSwatch(int index)
{
    if (!CFonts::ColorTable.isValidIndex(index))
        return;
    setCurrentSwatch(index);
    // The centre is column + 0.5 swatch widths across and row + 0.5 down; pickIndex floors these
    // back to the same index.
    Picture2_MouseUp((index % SwatchesPerRow + 0.5) * SwatchWidthUnits, index / SwatchesPerRow + 0.5);
}

// Does nothing for the swatch that is already current, so an unchanged position is not announced
// again.
void frmCFonts::moveCurrentSwatch(int index)
{
    if (index == m_currentSwatch)
        return;
    m_currentSwatch = index;
    Picture2->setFocusRect(swatchRect(index));
    appearance::announceCurrentSwatch(this);
}

// Brings the swatch's row whole into the viewport, moving as little as it can.
void frmCFonts::scrollToSwatch(int index)
{
    const int row = index / SwatchesPerRow;
    // The number of rows that fit in the viewport, at least 1. Example: with 20 rows in view and
    // the value at 5, row 30 sets the value to 11 and row 3 sets it to 3.
    const int rowsInView = std::max(1, int(Picture1->height() / unitHeightPixels()));
    if (row < VScroll1->value())
        VScroll1->setValue(row);
    else if (row >= VScroll1->value() + rowsInView)
        VScroll1->setValue(row - rowsInView + 1);
}

// Left and Right step through the colours in their order, Up and Down move a
// row, Page Up and Page Down ten rows, Home and End go to the first and the
// last colour; Space and Enter pick as a click does.
bool frmCFonts::paletteKeyPress(int key)
{
    const int last = CFonts::ColorCount - 1;
    const int current = m_currentSwatch;
    // A row move that would leave the table keeps the current swatch.
    const auto byRows = [current, last](int rows) {
        const int target = current + rows * SwatchesPerRow;
        return target < 0 || target > last ? current : target;
    };
    switch (key) {
    case Qt::Key_Left:
        setCurrentSwatch(std::max(0, current - 1));
        return true;
    case Qt::Key_Right:
        setCurrentSwatch(std::min(last, current + 1));
        return true;
    case Qt::Key_Up:
        setCurrentSwatch(byRows(-1));
        return true;
    case Qt::Key_Down:
        setCurrentSwatch(byRows(1));
        return true;
    case Qt::Key_PageUp:
        // Moves up at most SwatchRowsAPage rows and stops in the top row at the same column.
        setCurrentSwatch(std::max(current % SwatchesPerRow, current - SwatchRowsAPage * SwatchesPerRow));
        return true;
    case Qt::Key_PageDown: {
        int target = current;
        // Steps down one row at a time, up to SwatchRowsAPage rows, and stops at the last row that
        // still has this column.
        for (int rows = 0; rows < SwatchRowsAPage && target + SwatchesPerRow <= last; ++rows)
            target += SwatchesPerRow;
        setCurrentSwatch(target);
        return true;
    }
    case Qt::Key_Home:
        setCurrentSwatch(0);
        return true;
    case Qt::Key_End:
        setCurrentSwatch(last);
        return true;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        pickSwatch(current);
        return true;
    default:
        return false;
    }
}

// Each scroll step moves the canvas up by one 240-twip row inside the viewport; value 0 shows the
// top row.
void frmCFonts::scrollCanvas(int value)
{
    Picture2->move(Picture2->x(), -forms::twipsToPixels(value * TwipsPerUnitY, forms::TwipsPerPixelY()));
}

bool frmCFonts::eventFilter(QObject *watched, QEvent *event)
{
    // A release is converted from pixels into units and always consumed, even when it picks
    // nothing.
    if (watched == Picture2 && event->type() == QEvent::MouseButtonRelease) {
        const QPointF at = static_cast<QMouseEvent *>(event)->position();
        const double x = at.x() / unitWidthPixels();
        const double y = at.y() / unitHeightPixels();
        // The keyboard goes on from the swatch the mouse picked.
        if (const std::optional<int> picked = pickIndex(x, y); picked && CFonts::ColorTable.isValidIndex(*picked))
            moveCurrentSwatch(*picked);
        Picture2_MouseUp(x, y);
        return true;
    }
    if (watched == Picture2 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // A key with any modifier other than the keypad one goes to the base filter, so
        // combinations with Ctrl or Alt pass through.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return forms::Form::eventFilter(watched, event);
        // Keys the palette does not use fall through to the base filter.
        if (paletteKeyPress(key->key()))
            return true;
    }
    return forms::Form::eventFilter(watched, event);
}
