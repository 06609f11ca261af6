/*
 * Tests the wallpaper chooser against a temporary program folder whose Tiles folder holds 28
 * numbered JPEG pictures, each filled with one flat colour so that a sampled pixel shows which
 * tile is in use. initTestCase builds that folder once. In it, tile 5 is absent, tile 6 cannot be
 * decoded and tile 3 is larger than the rest. It then points the program folder and the twips
 * scale at the folder, registers both windows and routes message boxes into m_messages. Each test
 * opens windows through the shared registry. init clears the captured messages, and cleanup
 * unloads every window, so each test starts with none loaded.
 */
#include "standinquiz.h"

#include "appearance/frmwallpaper.h"
#include "appearance/tiledbackground.h"
#include "forms/messagebox.h"
#include "forms/picturebox.h"
#include "forms/programfolder.h"
#include "forms/twips.h"
#include "forms/windowregistry.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Tile n of the test folder: one flat colour a tile, so a pixel names it.
QColor tileColor(int n)
{
    // Hues step by 37 degrees modulo 360. Because 37 and 360 share no factor, tiles 1 to 28 get 28
    // different hues; for example, tile 10 gets 370 % 360 = 10.
    return QColor::fromHsv((n * 37) % 360, 200, 200);
}

// JPEG keeps a flat colour to within a step or two.
bool looksLike(const QColor &actual, const QColor &expected)
{
    // Each channel may be off by up to 3, so a red of 200 that decodes as anything from 197 to 203
    // still matches.
    return qAbs(actual.red() - expected.red()) <= 3 && qAbs(actual.green() - expected.green()) <= 3
        && qAbs(actual.blue() - expected.blue()) <= 3;
}

} // namespace

class tst_FrmWallpaper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void thumbnailsLieInReadingOrder();
    void window();
    void clickLoadsTheTile_data();
    void clickLoadsTheTile();
    void failedClickChangesNothing_data();
    void failedClickChangesNothing();
    void quizWindowClosed();
    void oneChooserAtMost();

private:
    // Holds the tile folder for the whole run, so every test reads the same files.
    QTemporaryDir m_folder;
    // Every text passed to the message box handler installed in initTestCase, in order.
    QStringList m_messages;
};

void tst_FrmWallpaper::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // The folder's name in lower case: "\Tiles\" still finds it.
    const QDir tiles(m_folder.filePath(QStringLiteral("tiles")));
    QVERIFY(QDir().mkpath(tiles.path()));
    // Numbers 1 to 28 match the chooser's thumbnails, and the failure tests depend on 5 and 6
    // being the bad entries.
    for (int n = 1; n <= 28; ++n) {
        if (n == 5)
            continue; // missing
        const QString path = tiles.filePath(QStringLiteral("%1.jpg").arg(n));
        if (n == 6) {
            QFile broken(path);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("\xFF\xD8\xFF\xE0 not really a picture");
            continue;
        }
        // Tile 3 is 150 pixels square so that clickLoadsTheTile can see the tile box take on the
        // loaded picture's size; every other tile is 100.
        QImage image(n == 3 ? 150 : 100, n == 3 ? 150 : 100, QImage::Format_RGB32);
        image.fill(tileColor(n));
        QVERIFY(image.save(path, "JPEG", 100));
    }
    forms::setProgramFolderOverride(m_folder.path());
    forms::setTwipsPerPixelOverride(15, 15);
    auto &registry = forms::WindowRegistry::instance();
    registry.registerWindow<frmFlash>();
    registry.registerWindow<frmWallpaper>();
    // Collects texts instead of showing a box, so a failed click can be counted without blocking
    // the test.
    forms::setMessageBoxHandler([this](const QString &text) { m_messages.append(text); });
}

void tst_FrmWallpaper::init()
{
    m_messages.clear();
}

void tst_FrmWallpaper::cleanup()
{
    forms::WindowRegistry::instance().unloadAll();
    // Delivers the deferred deletes now, so unloaded windows are really gone before the next test
    // starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each thumbnail stands inside the window in reading order, four rows of
// seven, none over another or over the Exit button, and shows its picture
// cut off at the box's edge rather than scaled.
void tst_FrmWallpaper::thumbnailsLieInReadingOrder()
{
    // Built directly rather than through the registry, so no quiz window is involved.
    frmWallpaper chooser;
    QList<QRect> places;
    for (int n = 1; n <= frmWallpaper::ThumbnailCount; ++n) {
        forms::PictureBox *box = chooser.thumbnail(n);
        QVERIFY(box);
        QCOMPARE(box->objectName(), QStringLiteral("Picture%1").arg(n));
        const QRect place = box->parentWidget()->geometry();
        QVERIFY2(chooser.rect().contains(place), qPrintable(QStringLiteral("Picture%1").arg(n)));
        QVERIFY(!place.intersects(chooser.Command1->geometry()));
        for (const QRect &other : std::as_const(places))
            QVERIFY2(!place.intersects(other), qPrintable(QStringLiteral("Picture%1").arg(n)));
        // n % 7 == 1 opens a row (1, 8, 15, 22). Any other thumbnail sits level with the previous
        // one and to its right. A row opener sits below the previous row and lines up with
        // thumbnail 1.
        if (n % 7 != 1) {
            QCOMPARE(place.top(), places.last().top());
            QVERIFY(place.left() > places.last().right());
        } else if (n > 1) {
            QVERIFY(place.top() > places.last().bottom());
            QCOMPARE(place.left(), places.first().left());
        }
        places.append(place);
        QCOMPARE(box->picture().size(), QSize(100, 100));
        // The picture is 100 wide but the box is narrower, so the picture is clipped rather than
        // scaled.
        QVERIFY(box->width() < 100);
    }
    // Numbers outside 1 to ThumbnailCount give null, not a neighbouring box.
    QVERIFY(!chooser.thumbnail(0));
    QVERIFY(!chooser.thumbnail(frmWallpaper::ThumbnailCount + 1));
}

void tst_FrmWallpaper::window()
{
    auto *chooser = forms::WindowRegistry::instance().show<frmWallpaper>();
    QVERIFY(chooser);
    QCOMPARE(chooser->windowTitle(), QStringLiteral("Wallpaper settings  https://www.parlenta.example/"));
    QCOMPARE(chooser->size(), QSize(525, 321));
    QCOMPARE(chooser->Command1->text(), QStringLiteral("Exit"));
    // The expected rectangle is given in twips and converted at the 15 twips per pixel set in
    // initTestCase.
    QCOMPARE(chooser->Command1->geometry(), forms::pixelRect({3060, 4440, 1605, 285}));
    QVERIFY(!appearance::tiledBackgroundOf(chooser));
    // The thumbnails are all different pictures.
    for (int a = 1; a <= 28; ++a) {
        QVERIFY(!chooser->thumbnail(a)->picture().isNull());
        for (int b = a + 1; b <= 28; ++b)
            QVERIFY(chooser->thumbnail(a)->picture() != chooser->thumbnail(b)->picture());
    }

    // Exit unloads the chooser from the registry.
    QTest::mouseClick(chooser->Command1, Qt::LeftButton);
    QVERIFY(!forms::WindowRegistry::instance().isLoaded(QStringLiteral("frmWallpaper")));
}

void tst_FrmWallpaper::clickLoadsTheTile_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::newRow("one tile") << QList<int>{8};
    QTest::newRow("the start tile again") << QList<int>{1};
    // Every click repaints, and only the last tile's colour and size remain.
    QTest::newRow("several, the last stays") << QList<int>{2, 3, 28};
    QTest::newRow("a larger tile") << QList<int>{3};
}

void tst_FrmWallpaper::clickLoadsTheTile()
{
    QFETCH(QList<int>, clicks);
    auto &registry = forms::WindowRegistry::instance();
    auto *quiz = registry.show<frmFlash>();
    QVERIFY(QTest::qWaitForWindowExposed(quiz));
    // The quiz window must have loaded its start tile; if it did not, tileError explains why.
    QVERIFY2(quiz->tileLoaded, qPrintable(quiz->tileError));
    auto *chooser = registry.show<frmWallpaper>();
    // Read before any click, so it can be compared once the clicks are done.
    const QSize cell = appearance::tiledBackgroundOf(quiz)->cellSize();

    for (int n : clicks) {
        const int paintsBefore = quiz->paintCount;
        QTest::mouseClick(chooser->thumbnail(n), Qt::LeftButton);
        // Repainted at once, before the click returns.
        QCOMPARE(quiz->paintCount, paintsBefore + 1);
        QVERIFY(looksLike(quiz->Picture4->picture().pixelColor(10, 10), tileColor(n)));
    }
    const int last = clicks.last();
    // The tile box takes the loaded picture's size, 150 for tile 3, while the background's cell
    // stays as it was.
    QCOMPARE(quiz->Picture4->size(), last == 3 ? QSize(150, 150) : QSize(100, 100));
    QCOMPARE(appearance::tiledBackgroundOf(quiz)->cellSize(), cell);
    QVERIFY(m_messages.isEmpty());

    // The tile stays after the chooser closes.
    QTest::mouseClick(chooser->Command1, Qt::LeftButton);
    QVERIFY(looksLike(quiz->Picture4->picture().pixelColor(10, 10), tileColor(last)));
}

void tst_FrmWallpaper::failedClickChangesNothing_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("missing file") << 5;
    QTest::newRow("not a picture") << 6;
}

void tst_FrmWallpaper::failedClickChangesNothing()
{
    QFETCH(int, n);
    auto &registry = forms::WindowRegistry::instance();
    auto *quiz = registry.show<frmFlash>();
    auto *chooser = registry.show<frmWallpaper>();
    // Tile 2 is loaded first, so a failed load must leave tile 2's colour in place, not the start
    // tile's.
    QTest::mouseClick(chooser->thumbnail(2), Qt::LeftButton);
    QTest::mouseClick(chooser->thumbnail(n), Qt::LeftButton);
    // Exactly one message, and it names the file that failed.
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(QStringLiteral("%1.jpg").arg(n)), qPrintable(m_messages.first()));
    QVERIFY(looksLike(quiz->Picture4->picture().pixelColor(10, 10), tileColor(2)));
}

void tst_FrmWallpaper::quizWindowClosed()
{
    auto &registry = forms::WindowRegistry::instance();
    registry.show<frmFlash>();
    auto *chooser = registry.show<frmWallpaper>();
    // With the quiz window unloaded, the click has nothing to load into: it reports one message
    // and the chooser stays open.
    registry.unload(QStringLiteral("frmFlash"));
    QTest::mouseClick(chooser->thumbnail(4), Qt::LeftButton);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(registry.isLoaded(QStringLiteral("frmWallpaper")));
}

void tst_FrmWallpaper::oneChooserAtMost()
{
    auto &registry = forms::WindowRegistry::instance();
    auto *first = registry.show<frmWallpaper>();
    auto *second = registry.show<frmWallpaper>();
    // A second show returns the chooser that already exists, and the registry still counts one
    // window.
    QCOMPARE(first, second);
    QCOMPARE(registry.loadedCount(), 1);
}

QTEST_MAIN(tst_FrmWallpaper)
#include "tst_frmwallpaper.moc"
