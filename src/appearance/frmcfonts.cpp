#include "appearance/frmcfonts.h"

#include "appearance/colortable.h"
#include "appearance/tiledbackground.h"
#include "appearance/windowsupport.h"
#include "forms/colorvalue.h"
#include "forms/controls.h"
#include "forms/fonts.h"
#include "forms/picturebox.h"
#include "forms/programinfo.h"
#include "forms/twips.h"
#include "forms/windowregistry.h"

#include <QFontDatabase>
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

constexpr quint32 LightGrey = 0x00C0C0C0;
constexpr quint32 ScrollBarColor = forms::systemColorValue(forms::ScrollBar);
constexpr quint32 MenuColor = forms::systemColorValue(forms::Menu);
constexpr quint32 WindowColor = forms::systemColorValue(forms::WindowBackground);
constexpr quint32 InactiveBorderColor = forms::systemColorValue(forms::InactiveBorder);
constexpr quint32 ActiveBorderColor = forms::systemColorValue(forms::ActiveBorder);
constexpr int TwipsPerUnitX = 120;
constexpr int TwipsPerUnitY = 240;
constexpr int ScrollMaximum = 43;
constexpr int ScrollLargeChange = 10;
constexpr int NavajoWhiteIndex = 12;
constexpr int BlackIndex = 26;
constexpr double SampleStartPoints = 12.0;
constexpr char StartStatus[] = "FontSize = 8.25";

enum Action { BoldAction = 0, LargerAction = 1, SmallerAction = 2, ItalicAction = 3 };

double clampPoints(double points)
{
    return std::clamp(points, frmCFonts::SmallestPoints, frmCFonts::LargestPoints);
}

double pointsOf(const QWidget *box)
{
    return box->font().pointSizeF();
}

void setPoints(QWidget *box, double points)
{
    QFont font = box->font();
    font.setPointSizeF(clampPoints(points));
    box->setFont(font);
}

void setFamily(QWidget *box, const QString &family)
{
    QFont font = box->font();
    font.setFamilies({family});
    box->setFont(font);
}

void toggleBold(QWidget *box)
{
    QFont font = box->font();
    font.setBold(!font.bold());
    box->setFont(font);
}

void toggleItalic(QWidget *box)
{
    QFont font = box->font();
    font.setItalic(!font.italic());
    box->setFont(font);
}


} // namespace

frmCFonts::frmCFonts(QWidget *parent)
    : forms::Form(parent)
{
    setUpWindow(QString::fromLatin1(programinfo::WindowCaption), Border::FixedSingle);
    // The window is about 8415 x 6840 twips outside; its client area is made
    // tall enough that "Exit" (bottom edge at 6630) shows whole under any
    // title bar.
    forms::setClientSize(this, 8325, 6720, true);
    forms::setWindowBackColor(this, InactiveBorderColor);
    createControls();
    createConnections();
}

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
    using forms::placeControl;
    const QFont optionFont = forms::makeFont({QStringLiteral("MS Sans Serif"), 12, true});
    const QFont statusFont = forms::makeFont({QStringLiteral("MS Sans Serif"), 12, true});
    const QFont signFont = forms::makeFont({QStringLiteral("MS Sans Serif"), 13.5});

    // The tile box lies beneath everything else.
    Picture4 = new forms::PictureBox(this);
    Picture4->setObjectName(QStringLiteral("Picture4"));
    Picture4->setPicture(QImage(QStringLiteral(":/pictures/bluemottle.png")));
    placeControl(Picture4, {1005, 6165, 915, 630});

    // A backdrop behind the two option buttons.
    Text2 = forms::createLineBox(this, {});
    Text2->setObjectName(QStringLiteral("Text2"));
    forms::setBackColor(Text2, ScrollBarColor);
    forms::nameAccessibly(Text2, tr("Colour choice"));
    placeControl(Text2, {270, 315, 3915, 360});

    const char *optionCaptions[] = {"Backcolor", "Forecolor"};
    const forms::TwipRect optionPlaces[] = {{390, 375, 1560, 270}, {2265, 390, 1530, 255}};
    for (int i = 0; i < 2; ++i) {
        Option1[i] = new QRadioButton(tr(optionCaptions[i]), this);
        Option1[i]->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        Option1[i]->setFont(optionFont);
        forms::setColors(Option1[i], forms::colors::Black, MenuColor);
        placeControl(Option1[i], optionPlaces[i]);
    }
    Option1[0]->setChecked(true);

    // The palette: a viewport, and inside it the canvas the grid is drawn on.
    Picture1 = new forms::PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setBackColor(forms::colorFromValue(LightGrey));
    placeControl(Picture1, {270, 690, 3615, 5385});
    {
        QPainter border(&Picture1->image());
        border.setPen(Qt::black);
        border.drawRect(Picture1->rect().adjusted(0, 0, -1, -1));
    }
    Picture2 = new forms::PictureBox(Picture1);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setBackColor(forms::colorFromValue(WindowColor));
    placeControl(Picture2, {30, 30, 3510, 5325});
    forms::nameAccessibly(Picture2, tr("Colour palette"));

    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->setRange(0, ScrollMaximum);
    VScroll1->setSingleStep(1);
    VScroll1->setPageStep(ScrollLargeChange);
    VScroll1->setValue(1);
    forms::nameAccessibly(VScroll1, tr("Scroll the palette"));
    placeControl(VScroll1, {3885, 690, 300, 5385});

    Text1 = forms::createLineBox(this, {.centred = true});
    Text1->setObjectName(QStringLiteral("Text1"));
    // The text stands at the top: the buttons cover the box's lower part.
    Text1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Text1->setText(tr("Change Font"));
    Text1->setFont(statusFont);
    forms::setBackColor(Text1, ActiveBorderColor);
    forms::nameAccessibly(Text1, tr("Font size"));
    placeControl(Text1, {4320, 315, 3800, 810});

    const char *actionCaptions[] = {"Bold", "+", "-", "Italic"};
    const forms::TwipRect actionPlaces[] = {
        {6225, 690, 900, 350}, {4410, 675, 900, 360}, {5325, 675, 900, 360}, {7140, 690, 900, 350}};
    for (int i = 0; i < 4; ++i) {
        cmdAction[i] = new QPushButton(tr(actionCaptions[i]), this);
        cmdAction[i]->setObjectName(QStringLiteral("cmdAction(%1)").arg(i));
        placeControl(cmdAction[i], actionPlaces[i]);
    }
    cmdAction[LargerAction]->setFont(signFont);
    cmdAction[SmallerAction]->setFont(signFont);
    forms::nameAccessibly(cmdAction[LargerAction], tr("Larger"));
    forms::nameAccessibly(cmdAction[SmallerAction], tr("Smaller"));

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSortingEnabled(true);
    forms::nameAccessibly(List1, tr("Fonts"));
    placeControl(List1, {4320, 1155, 3795, 3765});

    Text5 = forms::createMultiLineBox(this, {.locked = true});
    Text5->setObjectName(QStringLiteral("Text5"));
    Text5->setPlainText(QStringLiteral("Text5"));
    Text5->setFont(forms::makeFont({QStringLiteral("Arial"), 14.25}));
    forms::setColors(Text5, WindowColor, ActiveBorderColor);
    forms::nameAccessibly(Text5, tr("Sample"));
    placeControl(Text5, {4365, 5235, 3750, 780});

    Command1 = new QPushButton(tr("Exit"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    placeControl(Command1, {3765, 6255, 1125, 375});

    forms::nameControlsByCaption(this);
}

void frmCFonts::createConnections()
{
    // The scroll bar's Change and Scroll both move the canvas.
    connect(VScroll1, &QScrollBar::valueChanged, this, &frmCFonts::scrollCanvas);
    connect(VScroll1, &QScrollBar::sliderMoved, this, &frmCFonts::scrollCanvas);
    Picture2->installEventFilter(this);
    for (int i = 0; i < 4; ++i)
        connect(cmdAction[i], &QPushButton::clicked, this, [this, i] { cmdAction_Click(i); });
    // A click on an entry, or a new entry chosen from the keyboard; merely
    // tabbing into the list selects nothing and changes no font.
    connect(List1, &QListWidget::itemClicked, this, &frmCFonts::List1_Click);
    connect(List1, &QListWidget::itemSelectionChanged, this, &frmCFonts::List1_Click);
    connect(Command1, &QPushButton::clicked, this,
            [this] { forms::WindowRegistry::instance().unload(this); });
}

void frmCFonts::load()
{
    appearance::setUpTiledBackground(this, Picture4);
    Picture2->resize(Picture2->width(),
                     forms::twipsToPixels(CanvasRows * TwipsPerUnitY, forms::TwipsPerPixelY()));
    BoldFlag = false;
    CFonts::FillColorTable();
    DrawPalette();
    FillFontList();
    VScroll1->setValue(0);

    // The initial selection: NavajoWhite behind black text.
    BackColorIndex = NavajoWhiteIndex;
    BackColorValue = CFonts::ColorTable.shownColor(NavajoWhiteIndex).value_or(0x00ADDEFF);
    forms::setBackColor(Text5, BackColorValue);
    ForeColorIndex = BlackIndex;
    forms::setForeColor(Text5, CFonts::ColorTable.shownColor(BlackIndex).value_or(forms::colors::Black));

    appearance::centreOnOwner(this);
}

void frmCFonts::FillFontList()
{
    List1->clear();
    for (const QString &family : QFontDatabase::families())
        List1->addItem(family);
    const QString first = List1->count() > 0 ? List1->item(0)->text() : QString();
    if (!first.isEmpty()) {
        setFamily(Text5, first);
        Text5->setPlainText(first);
    }
    setPoints(Text5, SampleStartPoints);
    Text1->setText(QString::fromLatin1(StartStatus));
}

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

    double x = 0;
    int row = 0;
    int count = 1;
    for (int i = 0; i < CFonts::ColorCount; ++i) {
        const std::optional<QString> hex = CFonts::ColorTable.hexText(i);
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
        if (canvas.valid(probe))
            CFonts::ColorTable.setShownColor(i, forms::valueFromColor(QColor(canvas.pixel(probe))));
        painter.drawRect(QRect(left, top, right - left, bottom - top));
        x += SwatchWidthUnits;
        ++count;
    }
    painter.end();
    Picture2->update();
}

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
    return int(row) * SwatchesPerRow + column;
}

QPlainTextEdit *frmCFonts::quizBox(const char *name) const
{
    forms::Form *quiz = forms::WindowRegistry::instance().find(QStringLiteral("frmFlash"));
    return quiz ? quiz->findChild<QPlainTextEdit *>(QLatin1String(name)) : nullptr;
}

void frmCFonts::Picture2_MouseUp(double x, double y)
{
    const std::optional<int> picked = pickIndex(x, y);
    if (!picked)
        return;
    const int index = *picked;
    // The quiz boxes are skipped when the quiz window is not open.
    QPlainTextEdit *question = quizBox("Text1");
    QPlainTextEdit *answer = quizBox("Text2");
    const auto &table = CFonts::ColorTable;

    if (Option1[0]->isChecked()) {
        BackColorIndex = index;
        if (const auto shown = table.shownColor(BackColorIndex))
            BackColorValue = *shown;
        forms::setBackColor(Text5, BackColorValue);
        if (question)
            forms::setBackColor(question, BackColorValue);
        if (answer)
            forms::setBackColor(answer, BackColorValue);
    } else {
        ForeColorIndex = index;
        if (const auto shown = table.shownColor(ForeColorIndex)) {
            forms::setForeColor(Text5, *shown);
            if (question)
                forms::setForeColor(question, *shown);
            if (answer)
                forms::setForeColor(answer, *shown);
        }
    }
    if (const auto fore = table.shownColor(ForeColorIndex)) {
        if (question)
            forms::setForeColor(question, *fore);
        if (answer)
            forms::setForeColor(answer, *fore);
    }
    if (const auto back = table.shownColor(BackColorIndex))
        forms::setBackColor(Text5, *back);
}

QString frmCFonts::statusText(double points, bool bold)
{
    // 'g' writes no trailing zeros: 12 stays "12", 14.25 stays "14.25".
    QString text = QStringLiteral("FontSize = ") + QString::number(points, 'g', 10);
    if (bold)
        text += QStringLiteral(" Bold");
    return text;
}

void frmCFonts::cmdAction_Click(int index)
{
    QPlainTextEdit *question = quizBox("Text1");
    QPlainTextEdit *answer = quizBox("Text2");
    QList<QWidget *> boxes;
    if (question)
        boxes.append(question);
    if (answer)
        boxes.append(answer);

    switch (index) {
    case LargerAction:
        for (QWidget *box : boxes)
            setPoints(box, pointsOf(box) + 3);
        setPoints(Text5, pointsOf(Text5) + 2);
        Text1->setText(statusText(pointsOf(Text5), BoldFlag));
        break;
    case SmallerAction:
        boxes.append(Text5);
        for (QWidget *box : boxes)
            setPoints(box, pointsOf(box) <= 2 ? 2 : pointsOf(box) - 2);
        Text1->setText(statusText(pointsOf(Text5), BoldFlag));
        break;
    case BoldAction:
        boxes.append(Text5);
        for (QWidget *box : boxes)
            toggleBold(box);
        BoldFlag = Text5->font().bold();
        Text1->setText(statusText(pointsOf(Text5), BoldFlag));
        break;
    case ItalicAction:
        boxes.append(Text5);
        for (QWidget *box : boxes)
            toggleItalic(box);
        break;
    default:
        break;
    }
}

void frmCFonts::List1_Click()
{
    const QList<QListWidgetItem *> selected = List1->selectedItems();
    if (selected.isEmpty())
        return;
    const QString family = selected.first()->text();
    Text5->setPlainText(family);
    setFamily(Text5, family);
    if (QPlainTextEdit *question = quizBox("Text1"))
        setFamily(question, family);
    if (QPlainTextEdit *answer = quizBox("Text2"))
        setFamily(answer, family);
}

void frmCFonts::scrollCanvas(int value)
{
    Picture2->move(Picture2->x(), -forms::twipsToPixels(value * TwipsPerUnitY, forms::TwipsPerPixelY()));
}

bool frmCFonts::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Picture2 && event->type() == QEvent::MouseButtonRelease) {
        const QPointF at = static_cast<QMouseEvent *>(event)->position();
        Picture2_MouseUp(at.x() / unitWidthPixels(), at.y() / unitHeightPixels());
        return true;
    }
    return forms::Form::eventFilter(watched, event);
}
