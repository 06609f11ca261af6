/*
 * Checks the conversions the forms code relies on. These are twips to pixels at a given or
 * screen-derived factor, colour values to QColor and back, and system colour values read from the
 * live palette. They also cover font names mapped to installed families, captions stripped of
 * access keys, and font family lists cleaned of maker tags. Each test is a table-driven pair of
 * slots whose _data rows give input and expected output.
 */
#include "forms/colorvalue.h"
#include "forms/controls.h"
#include "forms/fonts.h"
#include "forms/twips.h"

#include <QApplication>
#include <QFontInfo>
#include <QPalette>
#include <QTest>

class TestConversions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void twipsToPixels_data();
    void twipsToPixels();
    void pixelRectFollowsTheScreenFactor();
    void colorValues_data();
    void colorValues();
    void systemColorsComeFromThePalette_data();
    void systemColorsComeFromThePalette();
    void fontsNeverFail_data();
    void fontsNeverFail();
    void accessKeysAreDropped_data();
    void accessKeysAreDropped();
    void fontFamiliesArePlainAndSingle_data();
    void fontFamiliesArePlainAndSingle();
};

void TestConversions::twipsToPixels_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<double>("twipsPerPixel");
    QTest::addColumn<int>("pixels");

    QTest::newRow("1500 at 96 dpi") << 1500 << 15.0 << 100;
    QTest::newRow("1500 at 120 dpi") << 1500 << 12.0 << 125;
    QTest::newRow("zero") << 0 << 15.0 << 0;
    // Negative places convert too: -45 / 15 = -3.
    QTest::newRow("negative place") << -45 << 15.0 << -3;
    QTest::newRow("rounds to nearest") << 5730 << 15.0 << 382;
    // 10935 / 12 = 911.25, which rounds to 911.
    QTest::newRow("quiz width at 120 dpi") << 10935 << 12.0 << 911;
    // 30 / 12 = 2.5 and 90 / 12 = 7.5: a half goes to the even neighbour, giving 2 and 8.
    QTest::newRow("half rounds to even, down") << 30 << 12.0 << 2;
    QTest::newRow("half rounds to even, up") << 90 << 12.0 << 8;
}

void TestConversions::twipsToPixels()
{
    QFETCH(int, twips);
    QFETCH(double, twipsPerPixel);
    QFETCH(int, pixels);
    QCOMPARE(forms::twipsToPixels(twips, twipsPerPixel), pixels);
}

void TestConversions::pixelRectFollowsTheScreenFactor()
{
    forms::setTwipsPerPixelOverride(12, 12);
    QCOMPARE(forms::TwipsPerPixelX(), 12.0);
    // At 12, 930 / 12 = 77.5 goes to the even 78 and 5775 / 12 = 481.25 to 481, while 1200 and 300
    // give 100 and 25.
    QCOMPARE(forms::pixelRect({930, 5775, 1200, 300}), QRect(78, 481, 100, 25));
    forms::setTwipsPerPixelOverride(15, 15);
    // At 15 all four values divide exactly.
    QCOMPARE(forms::pixelRect({930, 5775, 1200, 300}), QRect(62, 385, 80, 20));
    // 0 drops the override, so the factor becomes 1440 twips per inch divided by the screen's
    // logical dots per inch.
    forms::setTwipsPerPixelOverride(0, 0);
    // The offscreen screen reports 96 dpi.
    QCOMPARE(forms::TwipsPerPixelY(), 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchY());
}

void TestConversions::colorValues_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QColor>("color");

    // Values are laid out as 0x00BBGGRR, and colorValues checks the mapping in both directions.
    QTest::newRow("black") << 0x00000000u << QColor(0, 0, 0);
    QTest::newRow("white") << 0x00FFFFFFu << QColor(255, 255, 255);
    QTest::newRow("red is the low byte") << 0x000000FFu << QColor(255, 0, 0);
    QTest::newRow("green") << 0x0000FF00u << QColor(0, 255, 0);
    QTest::newRow("blue is the third byte") << 0x00FF0000u << QColor(0, 0, 255);
    QTest::newRow("yellow") << 0x0000FFFFu << QColor(255, 255, 0);
    QTest::newRow("NavajoWhite") << 0x00ADDEFFu << QColor(0xFF, 0xDE, 0xAD);
}

void TestConversions::colorValues()
{
    QFETCH(quint32, value);
    QFETCH(QColor, color);
    QCOMPARE(forms::colorFromValue(value), color);
    QCOMPARE(forms::valueFromColor(color), value);
}

void TestConversions::systemColorsComeFromThePalette_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("role");

    // Values with the top bit set name system colours, and the low bits pick a role in the Active
    // group.
    QTest::newRow("window background") << 0x80000005u << int(QPalette::Active) << int(QPalette::Base);
    QTest::newRow("window frame") << 0x80000006u << int(QPalette::Active) << int(QPalette::Shadow);
    QTest::newRow("menu text") << 0x80000007u << int(QPalette::Active) << int(QPalette::WindowText);
    QTest::newRow("menu") << 0x80000004u << int(QPalette::Active) << int(QPalette::Button);
    QTest::newRow("inactive border") << 0x8000000Bu << int(QPalette::Active) << int(QPalette::Button);
    QTest::newRow("application workspace") << 0x8000000Cu << int(QPalette::Active) << int(QPalette::Dark);
}

void TestConversions::systemColorsComeFromThePalette()
{
    QFETCH(quint32, value);
    QFETCH(int, group);
    QFETCH(int, role);
    const QPalette palette = QGuiApplication::palette();
    QCOMPARE(forms::colorFromValue(value),
             palette.color(QPalette::ColorGroup(group), QPalette::ColorRole(role)));

    // A changed palette changes the colour: nothing is cached.
    QPalette changed = palette;
    changed.setColor(QPalette::ColorGroup(group), QPalette::ColorRole(role), QColor(1, 2, 3));
    QGuiApplication::setPalette(changed);
    QCOMPARE(forms::colorFromValue(value), QColor(1, 2, 3));
    // Restores the original palette so the next row starts from it.
    QGuiApplication::setPalette(palette);
}

void TestConversions::fontsNeverFail_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");

    // Old names map to installed substitutes, and an unknown or empty name falls back to the
    // application font's family. The rows expect the Liberation families to be installed.
    QTest::newRow("MS Sans Serif") << "MS Sans Serif" << "Liberation Sans";
    QTest::newRow("Arial") << "Arial" << "Liberation Sans";
    QTest::newRow("installed family kept") << "Liberation Serif" << "Liberation Serif";
    QTest::newRow("missing font") << "No Such Font 123" << QGuiApplication::font().family();
    QTest::newRow("empty name") << "" << QGuiApplication::font().family();
}

void TestConversions::fontsNeverFail()
{
    QFETCH(QString, name);
    QFETCH(QString, family);
    // All three flags are set, so size 13.5 and bold, italic and underline must survive any
    // substitution.
    const QFont font = forms::makeFont({name, 13.5, true, true, true});
    QCOMPARE(font.family(), family);
    QCOMPARE(font.pointSizeF(), 13.5);
    QVERIFY(font.bold());
    QVERIFY(font.italic());
    QVERIFY(font.underline());
}

void TestConversions::accessKeysAreDropped_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::newRow("Yes") << "&Yes" << "Yes";
    QTest::newRow("no key") << "Section A" << "Section A";
    // A doubled ampersand is a literal one and stays as a single &.
    QTest::newRow("literal ampersand") << "Fonts && Colors" << "Fonts & Colors";
}

void TestConversions::accessKeysAreDropped()
{
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QCOMPARE(forms::captionWithoutAccessKey(caption), name);
}

void TestConversions::fontFamiliesArePlainAndSingle_data()
{
    QTest::addColumn<QStringList>("fromDatabase");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("one maker") << QStringList{"DejaVu Sans"} << QStringList{"DejaVu Sans"};
    // A trailing " [maker]" tag is cut off, and the duplicates this leaves collapse into one in
    // first-seen order.
    QTest::newRow("two makers of one family")
        << QStringList{"C059 [UKWN]", "C059 [urw]", "D050000L"} << QStringList{"C059", "D050000L"};
    QTest::newRow("plain name and a maker's") << QStringList{"Nimbus Sans", "Nimbus Sans [urw]"}
                                              << QStringList{"Nimbus Sans"};
    QTest::newRow("brackets inside the name stay") << QStringList{"Odd [Name] Sans"}
                                                   << QStringList{"Odd [Name] Sans"};
    QTest::newRow("nothing") << QStringList{} << QStringList{};
}

void TestConversions::fontFamiliesArePlainAndSingle()
{
    QFETCH(QStringList, fromDatabase);
    QFETCH(QStringList, listed);
    QCOMPARE(forms::plainFontFamilies(fromDatabase), listed);
}

QTEST_MAIN(TestConversions)
#include "tst_conversions.moc"
