/*
 * Tests the tiled background that fills the quiz window with copies of the picture in its Picture4
 * box. tilePositions is checked as plain arithmetic: it gives the top-left corner of every copy,
 * row by row. The window tests load frmFlash from a temporary program folder whose Tiles/1.jpg is
 * a 200 x 200 pattern, then compare grabbed pixels with the tile. The cell size comes from the
 * empty box's twip size at the current scale, or from a picture already stored in the box, and
 * does not change when the loaded tile has another size. cleanup unloads windows and passes 0, 0
 * as the scale, so no test inherits the previous one's scale.
 */
#include "standinquiz.h"

#include "appearance/tiledbackground.h"
#include "forms/picturebox.h"
#include "forms/programfolder.h"
#include "forms/twips.h"
#include "forms/windowregistry.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// A tile whose every pixel is different, so a copy shows which part of the
// tile landed where.
QImage patternTile(int width, int height)
{
    // Red follows x, green follows y and blue mixes both, each modulo 256, so within 200 x 200 no
    // two pixels are equal.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 13) % 256));
    }
    return image;
}

} // namespace

class tst_TiledBackground : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void grid_data();
    void grid();
    void gridOrder();
    void cellOfTheQuizWindow_data();
    void cellOfTheQuizWindow();
    void storedPictureSetsTheCell();
    void largerTileShowsItsTopLeft();
    void smallerTileLeavesTheBackColour();
    void missingStartTile_data();
    void missingStartTile();
    void paintFollowsResize();

private:
    QTemporaryDir m_folder;
};

void tst_TiledBackground::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QVERIFY(QDir(m_folder.path()).mkpath(QStringLiteral("Tiles")));
    // At 200 x 200 the tile is larger than the 100 pixel cell used at 15 twips, so the windows
    // show only part of it.
    QVERIFY(patternTile(200, 200).save(m_folder.filePath(QStringLiteral("Tiles/1.jpg")), "JPEG", 100));
    forms::setProgramFolderOverride(m_folder.path());
    forms::WindowRegistry::instance().registerWindow<frmFlash>();
}

void tst_TiledBackground::cleanup()
{
    forms::WindowRegistry::instance().unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    forms::setTwipsPerPixelOverride(0, 0);
}

void tst_TiledBackground::grid_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QPoint>("last");
    QTest::newRow("exactly four tile heights: five rows")
        << QSize(99, 400) << QSize(100, 100) << 5 << QPoint(0, 400);
    // A window smaller than one cell still gets the single copy at (0, 0), and so does a size of
    // zero.
    QTest::newRow("smaller than a cell") << QSize(60, 40) << QSize(100, 100) << 1 << QPoint(0, 0);
    QTest::newRow("before the first resize") << QSize(0, 0) << QSize(100, 100) << 1 << QPoint(0, 0);
    // 200 x 100 gives columns 0, 100, 200 and rows 0, 100: six copies, the last at (200, 100).
    QTest::newRow("both limits inclusive") << QSize(200, 100) << QSize(100, 100) << 6 << QPoint(200, 100);
    // 700 wide in steps of 125 gives six columns (0 to 625), and 520 high gives five rows (0 to
    // 500), so 6 x 5 = 30 copies.
    QTest::newRow("cells of 125 at 12 twips a pixel") << QSize(700, 520) << QSize(125, 125) << 30
                                                      << QPoint(625, 500);
    // Columns 0 to 40000 in steps of 100 make 401 copies, and the last x is beyond 32767, the
    // largest signed 16-bit value.
    QTest::newRow("wider than a 16-bit position") << QSize(40000, 10) << QSize(100, 100) << 401
                                                  << QPoint(40000, 0);
    // A cell width of zero gives an empty list.
    QTest::newRow("no cell, no copies") << QSize(100, 100) << QSize(0, 100) << 0 << QPoint();
}

void tst_TiledBackground::grid()
{
    QFETCH(QSize, window);
    QFETCH(QSize, cell);
    QFETCH(int, copies);
    QFETCH(QPoint, last);
    const QList<QPoint> positions =
        appearance::tilePositions(window.width(), window.height(), cell.width(), cell.height());
    QCOMPARE(positions.size(), copies);
    if (copies > 0) {
        QCOMPARE(positions.first(), QPoint(0, 0));
        QCOMPARE(positions.last(), last);
    }
}

void tst_TiledBackground::gridOrder()
{
    const QList<QPoint> expected{{0, 0}, {80, 0}, {160, 0}, {0, 80}, {80, 80}, {160, 80}};
    // Row by row: a width of 200 with cells of 80 gives x = 0, 80, 160, and a height of 90 gives y
    // = 0, 80.
    QCOMPARE(appearance::tilePositions(200, 90, 80, 80), expected);
}

void tst_TiledBackground::cellOfTheQuizWindow_data()
{
    QTest::addColumn<double>("twipsPerPixel");
    QTest::addColumn<QSize>("cell");
    // Both rows describe the same 1500 twip box: 1500 / 15 = 100 pixels and 1500 / 12 = 125.
    QTest::newRow("15 twips a pixel") << 15.0 << QSize(100, 100);
    QTest::newRow("12 twips a pixel") << 12.0 << QSize(125, 125);
}

void tst_TiledBackground::cellOfTheQuizWindow()
{
    QFETCH(double, twipsPerPixel);
    QFETCH(QSize, cell);
    forms::setTwipsPerPixelOverride(twipsPerPixel, twipsPerPixel);
    auto *quiz = forms::WindowRegistry::instance().load<frmFlash>();
    QVERIFY(quiz);
    QVERIFY2(quiz->tileLoaded, qPrintable(quiz->tileError));
    const appearance::TiledBackground *background = appearance::tiledBackgroundOf(quiz);
    QVERIFY(background);
    // The cell is the empty box's size; the 200 x 200 tile does not change it.
    QCOMPARE(background->cellSize(), cell);
    QCOMPARE(quiz->Picture4->size(), QSize(200, 200));
    // The box itself stays hidden; only the background shows the tile.
    QVERIFY(quiz->Picture4->isHidden());
    // The window has not been shown, so nothing has been measured yet.
    QCOMPARE(background->measuredSize(), QSize(0, 0));
}

void tst_TiledBackground::storedPictureSetsTheCell()
{
    forms::setTwipsPerPixelOverride(12, 12);
    forms::Form window;
    auto *box = new forms::PictureBox(&window);
    box->setPicture(patternTile(80, 80));
    // At 12 twips per pixel, 915 x 630 twips is about 76 x 52 pixels, yet the cell follows the
    // stored picture's 80 x 80.
    forms::placeControl(box, {1005, 6165, 915, 630});
    const appearance::TiledBackground *background = appearance::setUpTiledBackground(&window, box);
    QCOMPARE(background->cellSize(), QSize(80, 80));
    QCOMPARE(appearance::tiledBackgroundOf(&window), background);
}

void tst_TiledBackground::largerTileShowsItsTopLeft()
{
    forms::setTwipsPerPixelOverride(15, 15);
    auto *quiz = forms::WindowRegistry::instance().load<frmFlash>();
    quiz->resize(350, 250);
    // Nothing but the background should show in the shot.
    quiz->Text1->hide();
    quiz->Text2->hide();
    quiz->show();
    QVERIFY(QTest::qWaitForWindowExposed(quiz));
    const QImage tile = quiz->Picture4->image();
    const QImage shot = quiz->grab().toImage();
    // Cells are 100 apart; each shows the tile's top-left 100 x 100 part.
    for (const QPoint at : {QPoint(5, 5), QPoint(99, 99), QPoint(105, 5), QPoint(250, 150), QPoint(340, 240)}) {
        const QPoint inTile(at.x() % 100, at.y() % 100);
        QCOMPARE(shot.pixel(at), tile.pixel(inTile));
    }
}

void tst_TiledBackground::smallerTileLeavesTheBackColour()
{
    forms::setTwipsPerPixelOverride(15, 15);
    auto *quiz = forms::WindowRegistry::instance().load<frmFlash>();
    quiz->Text1->hide();
    quiz->Text2->hide();
    // With a 60 x 40 tile in 100 x 100 cells, the last 40 columns and the last 60 rows of each
    // cell keep the window colour.
    quiz->Picture4->setPicture(patternTile(60, 40));
    quiz->resize(250, 150);
    quiz->show();
    QVERIFY(QTest::qWaitForWindowExposed(quiz));
    const QImage shot = quiz->grab().toImage();
    const QRgb backColour = quiz->palette().color(QPalette::Window).rgb();
    // (110, 10) is 10, 10 into the second cell, so it lies inside the tile. (170, 10) is 70
    // across, past the tile's width of 60. (110, 45) is 45 down, past its height of 40.
    QCOMPARE(shot.pixel(110, 10), quiz->Picture4->image().pixel(10, 10));
    QCOMPARE(shot.pixel(170, 10), backColour);
    QCOMPARE(shot.pixel(110, 45), backColour);
}

// No tile, or something that is no file in its place: a named pipe would
// block the window's loading for good, a device would be read forever.
void tst_TiledBackground::missingStartTile_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("why");
    QTest::newRow("missing") << "" << "does not exist";
    QTest::newRow("named pipe") << "pipe" << "is a named pipe, not a file";
    QTest::newRow("link to a device") << "device" << "is a device, not a file";
}

void tst_TiledBackground::missingStartTile()
{
    QFETCH(QString, node);
    QFETCH(QString, why);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("Tiles")));
    const QString tile = folder.filePath(QStringLiteral("Tiles/1.jpg"));
    // The missing case creates nothing, which leaves Tiles empty.
    if (node == u"pipe")
        QVERIFY(::mkfifo(QFile::encodeName(tile).constData(), 0600) == 0);
    else if (node == u"device")
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), tile));
    forms::setProgramFolderOverride(folder.path());
    auto *quiz = forms::WindowRegistry::instance().load<frmFlash>();
    // Restores the shared folder straight after loading, before any failing check can end the test
    // early.
    forms::setProgramFolderOverride(m_folder.path());
    QVERIFY(quiz);
    QVERIFY(!quiz->tileLoaded);
    QVERIFY(quiz->tileError.contains(QLatin1String("1.jpg")));
    QVERIFY2(quiz->tileError.contains(why), qPrintable(quiz->tileError));
    // Even without a tile, the background exists and keeps a 100 x 100 cell.
    QCOMPARE(appearance::tiledBackgroundOf(quiz)->cellSize(), QSize(100, 100));
}

void tst_TiledBackground::paintFollowsResize()
{
    forms::setTwipsPerPixelOverride(15, 15);
    auto *quiz = forms::WindowRegistry::instance().load<frmFlash>();
    quiz->resize(150, 120);
    quiz->show();
    QVERIFY(QTest::qWaitForWindowExposed(quiz));
    const appearance::TiledBackground *background = appearance::tiledBackgroundOf(quiz);
    // measuredSize follows the frame size, both after the window is first shown and after a later
    // resize.
    QCOMPARE(background->measuredSize(), quiz->frameGeometry().size());

    quiz->Text1->hide();
    quiz->Text2->hide();
    quiz->resize(420, 330);
    QCOMPARE(background->measuredSize(), quiz->frameGeometry().size());
    const QImage tile = quiz->Picture4->image();
    const QImage shot = quiz->grab().toImage();
    // (410, 320) lies in the cell starting at (400, 300), 10 and 20 into it. (301, 200) is 1 into
    // the cell at x 300 and on the first row of the cell at y 200.
    QCOMPARE(shot.pixel(410, 320), tile.pixel(10, 20));
    QCOMPARE(shot.pixel(301, 200), tile.pixel(1, 0));
}

QTEST_MAIN(tst_TiledBackground)
#include "tst_tiledbackground.moc"
