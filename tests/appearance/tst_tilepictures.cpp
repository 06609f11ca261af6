#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTest>

#include <cstdlib>

namespace {

int channelDistance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Mean colour step between column x and the column after it (wrapping).
double columnStep(const QImage &image, int x)
{
    const int next = (x + 1) % image.width();
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        sum += channelDistance(image.pixel(x, y), image.pixel(next, y));
    return sum / image.height();
}

double rowStep(const QImage &image, int y)
{
    const int next = (y + 1) % image.height();
    double sum = 0;
    for (int x = 0; x < image.width(); ++x)
        sum += channelDistance(image.pixel(x, y), image.pixel(x, next));
    return sum / image.width();
}

} // namespace

// The tiles the picture tool lays into the program's Tiles folder.
class tst_TilePictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void tiles_data();
    void tiles();
    void distinct();

private:
    QDir m_tiles;
};

void tst_TilePictures::initTestCase()
{
    const QString dir = qEnvironmentVariable("PARLENTA_TILES_DIR");
    QVERIFY2(!dir.isEmpty() && QDir(dir).exists(), "the build's Tiles folder is missing");
    m_tiles = QDir(dir);
}

void tst_TilePictures::tiles_data()
{
    QTest::addColumn<int>("n");
    for (int n = 1; n <= 28; ++n)
        QTest::addRow("%d.jpg", n) << n;
}

void tst_TilePictures::tiles()
{
    QFETCH(int, n);
    QImageReader reader(m_tiles.filePath(QStringLiteral("%1.jpg").arg(n)));
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage tile = reader.read();
    QVERIFY2(!tile.isNull(), qPrintable(reader.errorString()));
    // The quiz window's cell is 100 pixels: a tile of any other size shows a
    // hard edge at every cell.
    QCOMPARE(tile.size(), QSize(100, 100));

    // Seamless: the step from the last column to the first is no larger
    // than the steps inside the picture, and likewise for the rows. The
    // room allowed is JPEG's: its colour is stored at half resolution and
    // cannot be smoothed across the picture's edge as it is inside.
    double inside = 0;
    for (int x = 0; x + 1 < tile.width(); ++x)
        inside = std::max(inside, columnStep(tile, x));
    QVERIFY2(columnStep(tile, tile.width() - 1) <= inside * 1.7 + 4,
             qPrintable(QStringLiteral("seam across: %1 > %2").arg(columnStep(tile, tile.width() - 1)).arg(inside)));
    inside = 0;
    for (int y = 0; y + 1 < tile.height(); ++y)
        inside = std::max(inside, rowStep(tile, y));
    QVERIFY2(rowStep(tile, tile.height() - 1) <= inside * 1.7 + 4,
             qPrintable(QStringLiteral("seam down: %1 > %2").arg(rowStep(tile, tile.height() - 1)).arg(inside)));
}

void tst_TilePictures::distinct()
{
    QList<QImage> tiles;
    for (int n = 1; n <= 28; ++n)
        tiles.append(QImage(m_tiles.filePath(QStringLiteral("%1.jpg").arg(n))));
    for (int a = 0; a < tiles.size(); ++a) {
        for (int b = a + 1; b < tiles.size(); ++b)
            QVERIFY(tiles.at(a) != tiles.at(b));
    }
}

QTEST_GUILESS_MAIN(tst_TilePictures)
#include "tst_tilepictures.moc"
