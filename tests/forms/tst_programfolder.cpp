/*
 * Checks how backslash-separated relative paths are resolved against a program folder whose names
 * on disk differ in letter case, and how that folder is chosen. initTestCase builds two folders
 * and three empty files in a temporary folder, and join and programPathUsesTheOverride both
 * resolve against them, so it must run first. The last test builds a prefix with a bin folder and
 * checks whether the data folder beside it is picked.
 */
#include "forms/programfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestProgramFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void join_data();
    void join();
    void programPathUsesTheOverride();
    void installedProgramFindsItsDataFolder_data();
    void installedProgramFindsItsDataFolder();

private:
    // Holds the layout for every join row; it lives for the whole run and is removed with the test
    // object.
    QTemporaryDir m_dir;
};

void TestProgramFolder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Tiles")));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("msagent/chars")));
    // Empty files are enough, since these tests compare only names and letter case, never content.
    for (const char *name : {"Tiles/1.jpg", "Tiles/12.JPG", "Vantreldemo.mdb"}) {
        QFile file(QDir(m_dir.path()).filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void TestProgramFolder::join_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected");

    QTest::newRow("lower-case folder") << "\\tiles\\1.jpg" << "Tiles/1.jpg";
    QTest::newRow("exact case") << "\\Tiles\\1.jpg" << "Tiles/1.jpg";
    QTest::newRow("upper-case extension on disk") << "\\Tiles\\12.jpg" << "Tiles/12.JPG";
    QTest::newRow("bank") << "\\Vantreldemo.mdb" << "Vantreldemo.mdb";
    QTest::newRow("bank other case") << "\\VANTRELDEMO.MDB" << "Vantreldemo.mdb";
    QTest::newRow("forward slashes") << "/MSAGENT/Chars" << "msagent/chars";
    // A name with no match on disk comes back as written, only with forward slashes.
    QTest::newRow("missing file kept as written") << "\\Tiles\\99.jpg" << "Tiles/99.jpg";
    QTest::newRow("missing folder kept as written") << "\\nothing\\here.txt" << "nothing/here.txt";
    // Runs of backslashes collapse to one separator, so this row resolves like the first.
    QTest::newRow("doubled separators") << "\\\\tiles\\\\1.jpg" << "Tiles/1.jpg";
}

void TestProgramFolder::join()
{
    QFETCH(QString, relative);
    QFETCH(QString, expected);
    QCOMPARE(forms::joinWindowsPath(m_dir.path(), relative), QDir(m_dir.path()).filePath(expected));
}

void TestProgramFolder::programPathUsesTheOverride()
{
    forms::setProgramFolderOverride(m_dir.path());
    QCOMPARE(forms::programPath(QStringLiteral("\\tiles\\1.jpg")),
             QDir(m_dir.path()).filePath(QStringLiteral("Tiles/1.jpg")));
    // An empty override returns programFolder to the executable's own folder, which the comparison
    // that follows expects.
    forms::setProgramFolderOverride(QString());
    QCOMPARE(forms::programFolder(), QCoreApplication::applicationDirPath());
}

void TestProgramFolder::installedProgramFindsItsDataFolder_data()
{
    QTest::addColumn<bool>("installed");
    QTest::newRow("installed: bin beside share") << true;
    QTest::newRow("build tree: files beside the program") << false;
}

void TestProgramFolder::installedProgramFindsItsDataFolder()
{
    QFETCH(bool, installed);
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    const QDir root(prefix.path());
    QVERIFY(root.mkpath(QStringLiteral("bin")));
    const QString binary = root.filePath(QStringLiteral("bin"));
    // The macro holds the relative path from bin to the data folder; cleanPath folds any . or ..
    // parts so the string compares equal to what programFolderFor returns.
    const QString data = QDir::cleanPath(QDir(binary).filePath(QStringLiteral(PARLENTA_DATA_FROM_BIN)));
    if (installed)
        QVERIFY(QDir().mkpath(data));
    // When that data folder exists it becomes the program folder; otherwise the bin folder itself
    // is used, as in a build tree.
    QCOMPARE(forms::programFolderFor(binary), installed ? data : binary);
}

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
