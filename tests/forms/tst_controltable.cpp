/*
 * Builds windows through forms::createControls from arrays of ControlSpec rows and checks the
 * widgets it produces. Each row gives a pointer to fill, an object name, a kind and a place in
 * twips, and optionally a parent row by name, a caption, colours and settings. Rows are applied in
 * order: parents here come before their children, and later rows stack above earlier ones.
 * initTestCase fixes 15 twips per pixel so that every place converts to exact pixels. ControlSlot
 * is also tested on its own for refusing a widget of the wrong type.
 */
#include "forms/colorvalue.h"
#include "forms/controls.h"
#include "forms/picturebox.h"
#include "forms/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using Kind = forms::ControlKind;
using Setting = forms::ControlSetting;

// Lets the kind column be stored in QTest rows and read back with QFETCH.
Q_DECLARE_METATYPE(forms::ControlKind)

// The one function that lays out every window from its table of controls.
class TestControlTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void eachKindBecomesItsControl_data();
    void eachKindBecomesItsControl();
    void controlsLieInTheirFrames();
    void settingsReachTheControls();
    void picturesAndColours();
    void slotsRefuseControlsOfAnotherType();
};

void TestControlTable::initTestCase()
{
    // At 15 twips per pixel the places divide evenly: 300, 150, 1500, 450 become 20, 10, 100, 30.
    forms::setTwipsPerPixelOverride(15, 15);
}

void TestControlTable::cleanupTestCase()
{
    // Zero clears the override, so the factor is again derived from the screen.
    forms::setTwipsPerPixelOverride(0, 0);
}

void TestControlTable::eachKindBecomesItsControl_data()
{
    QTest::addColumn<forms::ControlKind>("kind");
    QTest::addColumn<QByteArray>("className");
    QTest::newRow("frame") << Kind::Frame << QByteArray("QFrame");
    QTest::newRow("caption frame") << Kind::CaptionFrame << QByteArray("QGroupBox");
    QTest::newRow("label") << Kind::Label << QByteArray("QLabel");
    QTest::newRow("text box") << Kind::TextBox << QByteArray("QLineEdit");
    QTest::newRow("multi-line text box") << Kind::MultiLineTextBox << QByteArray("QPlainTextEdit");
    QTest::newRow("button") << Kind::Button << QByteArray("QPushButton");
    QTest::newRow("check box") << Kind::CheckBox << QByteArray("QCheckBox");
    QTest::newRow("option button") << Kind::OptionButton << QByteArray("QRadioButton");
    QTest::newRow("combo box") << Kind::ComboBox << QByteArray("QComboBox");
    QTest::newRow("list box") << Kind::ListBox << QByteArray("QListWidget");
    QTest::newRow("picture box") << Kind::PictureBox << QByteArray("forms::PictureBox");
    QTest::newRow("scroll bar") << Kind::VerticalScrollBar << QByteArray("QScrollBar");
}

// One row per kind: the slot must be filled, parented to the window, named, of the expected class
// and not hidden.
void TestControlTable::eachKindBecomesItsControl()
{
    QFETCH(forms::ControlKind, kind);
    QFETCH(QByteArray, className);
    QWidget window;
    QWidget *slot = nullptr;
    const forms::ControlSpec table[] = {
        {.slot = &slot, .name = "Control1", .kind = kind, .place = {300, 150, 1500, 450}},
    };
    forms::createControls(&window, table);

    QVERIFY(slot);
    QCOMPARE(slot->parentWidget(), &window);
    QCOMPARE(slot->objectName(), QStringLiteral("Control1"));
    // inherits also accepts subclasses. On failure the message names the class actually created.
    QVERIFY2(slot->inherits(className.constData()), slot->metaObject()->className());
    QCOMPARE(slot->geometry(), QRect(20, 10, 100, 30));
    QVERIFY(!slot->isHidden());
}

void TestControlTable::controlsLieInTheirFrames()
{
    QWidget window;
    QGroupBox *Frame1 = nullptr;
    QFrame *Frame2 = nullptr;
    QPushButton *Command1 = nullptr;
    QLabel *Label1 = nullptr;
    const forms::ControlSpec table[] = {
        {.slot = &Frame1, .name = "Frame1", .kind = Kind::CaptionFrame, .place = {1500, 1500, 6000, 6000},
         .caption = QStringLiteral("Options")},
        {.slot = &Frame2, .name = "Frame2", .kind = Kind::Frame, .parent = "Frame1", .place = {150, 300, 3000, 3000}},
        {.slot = &Command1, .name = "Command1", .kind = Kind::Button, .parent = "Frame2", .place = {150, 90, 1500, 300},
         .caption = QStringLiteral("Section &A"), .toolTip = QStringLiteral("Choose a section")},
        {.slot = &Label1, .name = "Label1", .kind = Kind::Label, .place = {0, 0, 1500, 300},
         .caption = QStringLiteral("Hidden label"), .settings = Setting::Hidden},
    };
    forms::createControls(&window, table);

    QCOMPARE(Frame1->title(), QStringLiteral("Options"));
    // A parent is found through the name given in .parent, and rows without one go straight into
    // the window.
    QCOMPARE(Frame2->parentWidget(), Frame1);
    QCOMPARE(Command1->parentWidget(), Frame2);
    // The place is relative to Frame2, not to the window: 150, 90, 1500, 300 twips give 10, 6,
    // 100, 20.
    QCOMPARE(Command1->geometry(), QRect(10, 6, 100, 20));
    QCOMPARE(Command1->text(), QStringLiteral("Section &A"));
    QCOMPARE(Command1->toolTip(), QStringLiteral("Choose a section"));
    // Named for screen readers by its caption, without the access-key mark.
    QCOMPARE(Command1->accessibleName(), QStringLiteral("Section A"));
    QVERIFY(Label1->isHidden());
    // Later rows lie on top of earlier ones.
    QCOMPARE(window.children().indexOf(Frame1) < window.children().indexOf(Label1), true);
}

void TestControlTable::settingsReachTheControls()
{
    QWidget window;
    QLineEdit *Text1 = nullptr;
    QPlainTextEdit *Text2 = nullptr;
    QRadioButton *Option1 = nullptr;
    QCheckBox *Check1 = nullptr;
    QListWidget *List1 = nullptr;
    QLabel *Label1 = nullptr;
    // Several settings combine with |. The name Option1(0) is used as it stands.
    const forms::ControlSpec table[] = {
        {.slot = &Text1, .name = "Text1", .kind = Kind::TextBox, .place = {0, 0, 1500, 300},
         .caption = QStringLiteral("Title"), .settings = Setting::NoBorder | Setting::Centred | Setting::Locked,
         .accessibleName = QStringLiteral("The title")},
        {.slot = &Text2, .name = "Text2", .kind = Kind::MultiLineTextBox, .place = {0, 300, 1500, 900},
         .caption = QStringLiteral("Question"), .settings = Setting::Locked},
        {.slot = &Option1, .name = "Option1(0)", .kind = Kind::OptionButton, .place = {0, 1200, 1500, 300},
         .settings = Setting::Selected},
        {.slot = &Check1, .name = "Check1", .kind = Kind::CheckBox, .place = {0, 1500, 1500, 300}},
        {.slot = &List1, .name = "List1", .kind = Kind::ListBox, .place = {0, 1800, 1500, 900},
         .settings = Setting::Sorted},
        {.slot = &Label1, .name = "Label1", .kind = Kind::Label, .place = {0, 2700, 150, 300},
         .caption = QStringLiteral("A label far wider than its place")},
    };
    // Label1's 150 twips give only 10 pixels, far too narrow for its caption, so the width check
    // below passes only if the label is widened.
    forms::createControls(&window, table);

    QCOMPARE(Text1->text(), QStringLiteral("Title"));
    QVERIFY(!Text1->hasFrame());
    QVERIFY(Text1->isReadOnly());
    QCOMPARE(Text1->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(Text1->accessibleName(), QStringLiteral("The title"));
    // Reached by Tab, a locked box selects nothing and leaves the caret be:
    // a screen reader read a selected "120" as "12 selected".
    Text1->setCursorPosition(2);
    QFocusEvent tabbedTo(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(Text1, &tabbedTo);
    QVERIFY(!Text1->hasSelectedText());
    QCOMPARE(Text1->cursorPosition(), 2);
    QCOMPARE(Text2->toPlainText(), QStringLiteral("Question"));
    QVERIFY(Text2->isReadOnly());
    QVERIFY(Option1->isChecked());
    QVERIFY(!Check1->isChecked());
    QVERIFY(List1->isSortingEnabled());
    // A substitute font must not cut a label's text short.
    QVERIFY(Label1->width() >= Label1->sizeHint().width());
}

void TestControlTable::picturesAndColours()
{
    QWidget window;
    // A solid 40 × 30 image saved to a temporary folder gives the rows a real file to load.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("picture.png"));
    QVERIFY(picture.save(file));

    forms::PictureBox *Picture1 = nullptr;
    forms::PictureBox *Picture2 = nullptr;
    QLineEdit *Text1 = nullptr;
    const forms::ControlSpec table[] = {
        {.slot = &Picture1, .name = "Picture1", .kind = Kind::PictureBox, .place = {150, 150, 0, 0},
         .settings = Setting::AutoSize, .picture = file},
        {.slot = &Picture2, .name = "Picture2", .kind = Kind::PictureBox, .place = {1500, 1500, 1500, 1500},
         .backColor = forms::colors::Red, .settings = Setting::SingleBorder | Setting::PictureButton, .picture = file},
        {.slot = &Text1, .name = "Text1", .kind = Kind::TextBox, .place = {0, 3000, 1500, 300},
         .foreColor = forms::colors::White, .backColor = forms::colors::Black},
    };
    forms::createControls(&window, table);

    // AutoSize with a zero size takes the picture's own 40 × 30, and 150 twips become 10 pixels.
    QCOMPARE(Picture1->geometry(), QRect(10, 10, 40, 30));
    // The border is a frame at the box's place; the box fills its inside.
    QWidget *border = Picture2->parentWidget();
    QVERIFY(border != &window);
    // 1500 twips give 100 pixels on each side.
    QCOMPARE(border->geometry(), QRect(100, 100, 100, 100));
    QCOMPARE(Picture2->geometry(), border->contentsRect());
    QCOMPARE(Picture2->backColor(), QColor(Qt::red));
    // PictureButton makes the box reachable by Tab.
    QCOMPARE(Picture2->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    // The colour values reach the palette's Text and Base roles.
    QCOMPARE(Text1->palette().color(QPalette::Text), QColor(Qt::white));
    QCOMPARE(Text1->palette().color(QPalette::Base), QColor(Qt::black));
}

void TestControlTable::slotsRefuseControlsOfAnotherType()
{
    QLineEdit box;
    QLabel label;
    QLineEdit *Text1 = &box;
    const forms::ControlSlot textBoxSlot(&Text1);
    // A QLabel does not fit a QLineEdit slot. store returns false and also clears the pointer,
    // which held &box before.
    QVERIFY(!textBoxSlot.store(&label));
    QCOMPARE(Text1, nullptr);

    // The same slot accepts a real QLineEdit.
    QVERIFY(textBoxSlot.store(&box));
    QCOMPARE(Text1, &box);
    // A row without a member keeps whatever it creates to its parent.
    QVERIFY(forms::ControlSlot().store(&box));
}

QTEST_MAIN(TestControlTable)
#include "tst_controltable.moc"
