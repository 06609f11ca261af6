/*
 * Checks the shared colour table: chosen entries by index with their names and hex texts, every
 * entry against the system's X11 colour list, uniqueness and format of entries, refusal of
 * out-of-range indexes, and parsing of hex texts into colour values. initTestCase fills the table
 * once and every later test reads that same filled table, so the two shown colours changed in
 * refillKeepsShownColours stay changed for the tests after it.
 */
#include "appearance/colortable.h"

#include "missing.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using CFonts::ColorTable;

class tst_ColorTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void tellingEntries_data();
    void tellingEntries();
    void everyEntryMatchesTheX11List();
    void namesAreUniqueAndHexTextsWellFormed();
    void outOfRange_data();
    void outOfRange();
    void refillKeepsShownColours();
    void hexTextToColorValue_data();
    void hexTextToColorValue();
};

void tst_ColorTable::initTestCase()
{
    CFonts::FillColorTable();
    QVERIFY(ColorTable.isFilled());
}

void tst_ColorTable::tellingEntries_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hex");
    // Entries run nine to a row, so index 9 opens the second row; 12 and 26 are the back and fore
    // colours the font window starts with.
    QTest::newRow("first, Snow") << 0 << "Snow" << "#FFFAFA";
    QTest::newRow("second row starts") << 9 << "BlanchedAlmond" << "#FFEBCD";
    QTest::newRow("start back colour") << 12 << "NavajoWhite" << "#FFDEAD";
    QTest::newRow("lower-case lavender") << 22 << "lavender" << "#E6E6FA";
    QTest::newRow("White") << 25 << "White" << "#FFFFFF";
    QTest::newRow("start fore colour") << 26 << "Black" << "#000000";
    // Where a name's value differs between colour lists, the table holds the X11 value, as these
    // rows for Grey, Green, Maroon and Purple pin down.
    QTest::newRow("Grey is the X11 grey") << 31 << "Grey" << "#BEBEBE";
    QTest::newRow("Green is the X11 green") << 69 << "Green" << "#00FF00";
    QTest::newRow("shortened MedSpringGreen") << 71 << "MedSpringGreen" << "#00FA9A";
    QTest::newRow("shortened LtGoldenrodYello") << 79 << "LtGoldenrodYello" << "#FAFAD2";
    QTest::newRow("lower-case goldenrod") << 84 << "goldenrod" << "#DAA520";
    QTest::newRow("Maroon is the X11 maroon") << 114 << "Maroon" << "#B03060";
    QTest::newRow("Purple is the X11 purple") << 125 << "Purple" << "#A020F0";
    // Different entries may share a hex text, as NavajoWhite1 here and NavajoWhite at index 12 do.
    QTest::newRow("NavajoWhite1 shares NavajoWhite") << 148 << "NavajoWhite1" << "#FFDEAD";
    QTest::newRow("grey11") << 440 << "grey11" << "#1C1C1C";
    QTest::newRow("gray91") << 448 << "gray91" << "#E8E8E8";
    QTest::newRow("last, LightGreen") << 454 << "LightGreen" << "#90EE90";
}

void tst_ColorTable::tellingEntries()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, hex);
    // name and hexText return std::optional, so an in-range index must give an engaged value equal
    // to the expected text.
    QCOMPARE(ColorTable.name(index), std::optional<QString>(name));
    QCOMPARE(ColorTable.hexText(index), std::optional<QString>(hex));
}

void tst_ColorTable::everyEntryMatchesTheX11List()
{
    // PARLENTA_RGB_TXT can point at another copy of the list; when the file cannot be opened,
    // PARLENTA_MISSING is given the path and the package that provides it.
    const QString path = qEnvironmentVariable("PARLENTA_RGB_TXT", QStringLiteral("/usr/share/X11/rgb.txt"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        PARLENTA_MISSING(QStringLiteral("the X11 colour list %1 (Debian package x11-common)").arg(path));

    // "R G B name", names compared without regard to case; the first value
    // given for a name is the one that counts.
    QHash<QString, QString> x11;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        // Lines starting with '!' are comments in rgb.txt and are skipped like blank ones.
        if (line.isEmpty() || line.startsWith(QLatin1Char('!')))
            continue;
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
        if (fields.size() < 4)
            continue;
        // A name may contain spaces, so every field after the three numbers is rejoined; e.g. "240
        // 248 255 alice blue" gives the key "alice blue" and the hex "#F0F8FF".
        const QString name = fields.mid(3).join(QLatin1Char(' ')).toLower();
        const QString hex = QStringLiteral("#%1%2%3")
                                .arg(fields[0].toInt(), 2, 16, QLatin1Char('0'))
                                .arg(fields[1].toInt(), 2, 16, QLatin1Char('0'))
                                .arg(fields[2].toInt(), 2, 16, QLatin1Char('0'))
                                .toUpper();
        if (!x11.contains(name))
            x11.insert(name, hex);
    }
    // Stops a short or wrong file from passing as the reference list.
    QVERIFY2(x11.size() > 700, "the X11 colour list looks truncated");

    // The table shortens two names, so they are mapped back to their X11 spellings before lookup.
    const QHash<QString, QString> shortened{{QStringLiteral("medspringgreen"), QStringLiteral("mediumspringgreen")},
                                           {QStringLiteral("ltgoldenrodyello"), QStringLiteral("lightgoldenrodyellow")}};
    for (int i = 0; i < CFonts::ColorCount; ++i) {
        // Table names are lower-cased to match the keys built above, which ignore case.
        const QString name = ColorTable.name(i).value_or(QString()).toLower();
        const QString x11Name = shortened.value(name, name);
        QVERIFY2(x11.contains(x11Name), qPrintable(QStringLiteral("%1 (%2) is not an X11 name").arg(name).arg(i)));
        QCOMPARE(ColorTable.hexText(i).value_or(QString()), x11.value(x11Name));
    }
}

void tst_ColorTable::namesAreUniqueAndHexTextsWellFormed()
{
    QSet<QString> names;
    QSet<QString> hexTexts;
    for (int i = 0; i < CFonts::ColorCount; ++i) {
        const QString name = ColorTable.name(i).value_or(QString());
        QVERIFY(!name.isEmpty());
        names.insert(name.toLower());
        const QString hex = ColorTable.hexText(i).value_or(QString());
        // Each hex text must be '#' and six upper-case hex digits, the same form the X11
        // comparison builds.
        QVERIFY2(QRegularExpression(QStringLiteral("^#[0-9A-F]{6}$")).match(hex).hasMatch(), qPrintable(hex));
        hexTexts.insert(hex);
    }
    QCOMPARE(names.size(), CFonts::ColorCount);
    // Names are unique ignoring case, but only 412 distinct hex texts exist because entries such
    // as NavajoWhite and NavajoWhite1 share a value.
    QCOMPARE(hexTexts.size(), 412);
}

void tst_ColorTable::outOfRange_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("-1") << -1;
    QTest::newRow("455") << 455;
    QTest::newRow("after LightGreen's row") << 458;
    // The extremes of a 16-bit integer must be refused like any other out-of-range index.
    QTest::newRow("16-bit low") << -32768;
    QTest::newRow("16-bit high") << 32767;
}

void tst_ColorTable::outOfRange()
{
    QFETCH(int, index);
    QVERIFY(!ColorTable.name(index));
    QVERIFY(!ColorTable.hexText(index));
    QVERIFY(!ColorTable.shownColor(index));
    // A refused setShownColor must return false and store nothing, which the read that follows
    // confirms.
    QVERIFY(!ColorTable.setShownColor(index, 0x123456));
    QVERIFY(!ColorTable.shownColor(index));
}

void tst_ColorTable::refillKeepsShownColours()
{
    // Shown colours are kept apart from names and hex texts: refilling restores the fixed data but
    // must leave these choices in place.
    QVERIFY(ColorTable.setShownColor(0, 0x00FAFAFF));
    QVERIFY(ColorTable.setShownColor(454, 0x00010203));
    CFonts::FillColorTable();
    QCOMPARE(ColorTable.shownColor(0), std::optional<quint32>(0x00FAFAFF));
    QCOMPARE(ColorTable.shownColor(454), std::optional<quint32>(0x00010203));
    QCOMPARE(ColorTable.name(0), std::optional<QString>(QStringLiteral("Snow")));
    QCOMPARE(ColorTable.hexText(454), std::optional<QString>(QStringLiteral("#90EE90")));
}

void tst_ColorTable::hexTextToColorValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("value");
    // Hex text is #RRGGBB while the value holds red in its low byte: #FFDEAD gives 0x00ADDEFF.
    QTest::newRow("NavajoWhite") << "#FFDEAD" << true << quint32(0x00ADDEFF);
    QTest::newRow("Purple") << "#A020F0" << true << quint32(0x00F020A0);
    QTest::newRow("lower case") << "#a020f0" << true << quint32(0x00F020A0);
    QTest::newRow("empty") << "" << false << quint32(0);
    // The rejected texts cover a missing '#', a short text, a sign and a non-hex digit, while
    // lower-case digits are accepted.
    QTest::newRow("no hash") << "FFDEAD0" << false << quint32(0);
    QTest::newRow("short") << "#FFDEA" << false << quint32(0);
    QTest::newRow("sign") << "#+FDEAD" << false << quint32(0);
    QTest::newRow("not hex") << "#FFDEAG" << false << quint32(0);
}

void tst_ColorTable::hexTextToColorValue()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(quint32, value);
    const std::optional<quint32> result = CFonts::colorValueOfHexText(text);
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, value);
}

QTEST_GUILESS_MAIN(tst_ColorTable)
#include "tst_colortable.moc"
