/*
 * Checks the character loader's helpers. pixelPosition turns a position in twips into whole
 * pixels, GetWindowsDir and characterFolder build folders from the program-folder override, and
 * userCharacterFolders builds the user's own character folder from XDG_DATA_HOME.
 */
#include "character/loadcharacter.h"
#include "forms/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestLoadCharacter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placement_data();
    void placement();
    void windowsDirHasOneTrailingSeparator();
    void userCharacterFolderIsOffered();
};

void TestLoadCharacter::placement_data()
{
    QTest::addColumn<double>("edgeTwips");
    QTest::addColumn<int>("offsetTwips");
    QTest::addColumn<double>("twipsPerPixel");
    QTest::addColumn<int>("pixels");

    // Each row passes the sum of edge and offset; for example, 1200 + 3450 = 4650 twips at 15
    // twips per pixel gives 310.
    QTest::newRow("left at 15") << 1200.0 << 3450 << 15.0 << 310;
    QTest::newRow("top at 15") << 900.0 << 900 << 15.0 << 120;
    QTest::newRow("origin at 15") << 0.0 << 3450 << 15.0 << 230;
    // 3450 / 12 = 287.5 gives 288, and in the next row (12 + 3450) / 12 = 288.5 also gives 288.
    QTest::newRow("half rounds to even (287.5)") << 0.0 << 3450 << 12.0 << 288;
    QTest::newRow("half rounds to even (288.5)") << 12.0 << 3450 << 12.0 << 288;
    QTest::newRow("negative screen position") << -6000.0 << 3450 << 15.0 << -170;
    // (600000 + 3450) / 15 = 40230 lies beyond the signed 16-bit range, and the expected result is
    // 32767, clamped rather than wrapped.
    QTest::newRow("held as 16 bits") << 600000.0 << 3450 << 15.0 << 32767;
}

void TestLoadCharacter::placement()
{
    QFETCH(double, edgeTwips);
    QFETCH(int, offsetTwips);
    QFETCH(double, twipsPerPixel);
    QFETCH(int, pixels);
    QCOMPARE(int(character::pixelPosition(edgeTwips + offsetTwips, twipsPerPixel)), pixels);
}

void TestLoadCharacter::windowsDirHasOneTrailingSeparator()
{
    forms::setProgramFolderOverride(QStringLiteral("/opt/parlenta"));
    QCOMPARE(character::GetWindowsDir(), QStringLiteral("/opt/parlenta/"));
    QCOMPARE(character::characterFolder(), QStringLiteral("/opt/parlenta/msagent/chars"));
    // An override of the root itself must not produce a doubled separator.
    forms::setProgramFolderOverride(QStringLiteral("/"));
    QCOMPARE(character::GetWindowsDir(), QStringLiteral("/"));
    // An empty override clears it, so later tests see the real program folder.
    forms::setProgramFolderOverride(QString());
}

void TestLoadCharacter::userCharacterFolderIsOffered()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray kept = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const QStringList folders = character::userCharacterFolders();
    // The variable is restored right after the call; the folder is then expected to exist, so the
    // call itself must create it.
    qputenv("XDG_DATA_HOME", kept);
    const QString own = QDir(home.path()).filePath(QStringLiteral("parlenta/chars"));
    QCOMPARE(folders, QStringList{own});
    QVERIFY(QFileInfo(own).isDir());
    // The dialog itself still opens in the program's own character folder.
    QVERIFY(character::characterFolder() != own);
}

QTEST_GUILESS_MAIN(TestLoadCharacter)
#include "tst_loadcharacter.moc"
