/*
 * Checks where per-user settings and data are looked for, and how one setting is read from a
 * shipped settings file in the program folder and from the user's own copy under XDG_CONFIG_HOME.
 * init points XDG_CONFIG_HOME and XDG_DATA_HOME at temporary folders and overrides the program
 * folder; cleanup empties all three and clears the override, so every test starts with nothing on
 * disk. lay writes one file for each row, or puts a folder, a named pipe or a device link in its
 * place, and settings then checks both the value read and the problem text naming the file that
 * failed.
 */
#include "forms/programfolder.h"
#include "forms/userfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
// How a test lays out one settings file.
const QString Missing = QStringLiteral("<missing>");
const QString Folder = QStringLiteral("<folder>"); // a folder in the file's place: unreadable even as root
const QString Pipe = QStringLiteral("<pipe>"); // a named pipe, which blocks whoever opens it to read
const QString Device = QStringLiteral("<device>"); // a link to /dev/zero, which never ends
} // namespace

class TestUserFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void foldersFollowXdg();
    void settings_data();
    void settings();
    void ownBankWins_data();
    void ownBankWins();

private:
    void lay(const QString &path, const QString &content);
    // Maps a name into the temporary program folder, where the shipped files lie.
    QString programFile(const QString &name) const { return QDir(m_program.path()).filePath(name); }
    // The user's own settings file, one folder below the config root.
    QString ownSettings() const { return QDir(m_config.path()).filePath(QStringLiteral("parlenta/parlenta.ini")); }

    QTemporaryDir m_program;
    QTemporaryDir m_config;
    QTemporaryDir m_data;
};

void TestUserFiles::init()
{
    QVERIFY(m_program.isValid() && m_config.isValid() && m_data.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    forms::setProgramFolderOverride(m_program.path());
}

void TestUserFiles::cleanup()
{
    for (QTemporaryDir *dir : {&m_program, &m_config, &m_data}) {
        // Emptying and recreating the folders keeps each QTemporaryDir's path usable for the next
        // test while leaving no file from this one.
        QDir(dir->path()).removeRecursively();
        QDir().mkpath(dir->path());
    }
    forms::setProgramFolderOverride(QString());
}

void TestUserFiles::lay(const QString &path, const QString &content)
{
    // Writing nothing leaves the reader no file at this path.
    if (content == Missing)
        return;
    if (content == Folder) {
        QVERIFY(QDir().mkpath(path));
        return;
    }
    // The parent is created first because the own settings path sits one folder below the config
    // root.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    if (content == Pipe) {
        // mkfifo returns 0 on success; 0600 gives the owner read and write only.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        return;
    }
    if (content == Device) {
        // QFile::link makes a symbolic link, so the path is named like a file while pointing at
        // the device.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        return;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content.toUtf8());
}

void TestUserFiles::foldersFollowXdg()
{
    QCOMPARE(forms::userSettingsFolder(), QDir(m_config.path()).filePath(QStringLiteral("parlenta")));
    QCOMPARE(forms::userDataFolder(), QDir(m_data.path()).filePath(QStringLiteral("parlenta")));
}

void TestUserFiles::settings_data()
{
    QTest::addColumn<QString>("shipped");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("problemNames"); // "shipped", "own" or ""
    QTest::addColumn<QString>("problemSays");

    // The shipped defaults that most rows lay, holding Bank/Password=shipped.
    const QString defaults = QStringLiteral("[Bank]\nPassword=shipped\n");
    QTest::newRow("defaults only") << defaults << Missing << QVariant(QStringLiteral("shipped")) << "" << "";
    QTest::newRow("own value wins") << defaults << "[Bank]\nPassword=mine\n" << QVariant(QStringLiteral("mine")) << ""
                                    << "";
    QTest::newRow("own file without the key") << defaults << "[Other]\nKey=1\n" << QVariant(QStringLiteral("shipped"))
                                             << "" << "";
    QTest::newRow("own value without defaults") << Missing << "[Bank]\nPassword=mine\n"
                                               << QVariant(QStringLiteral("mine")) << "" << "";
    // With neither file present the value is empty and the problem names the shipped file, not the
    // own one.
    QTest::newRow("no settings at all") << Missing << Missing << QVariant() << "shipped" << "does not exist";
    QTest::newRow("unreadable defaults") << Folder << Missing << QVariant() << "shipped" << "is a folder, not a file";
    // An unreadable own file does not hide the shipped value; the problem names the own file
    // instead.
    QTest::newRow("unreadable own file") << defaults << Folder << QVariant(QStringLiteral("shipped")) << "own"
                                         << "is a folder, not a file";
    QTest::newRow("named pipe as defaults") << Pipe << Missing << QVariant() << "shipped"
                                            << "is a named pipe, not a file";
    QTest::newRow("named pipe as own file") << defaults << Pipe << QVariant(QStringLiteral("shipped")) << "own"
                                            << "is a named pipe, not a file";
    QTest::newRow("device as own file") << defaults << Device << QVariant(QStringLiteral("shipped")) << "own"
                                        << "is a device, not a file";
}

void TestUserFiles::settings()
{
    QFETCH(QString, shipped);
    QFETCH(QString, own);
    QFETCH(QVariant, value);
    QFETCH(QString, problemNames);
    QFETCH(QString, problemSays);

    lay(programFile(QStringLiteral("parlenta.ini")), shipped);
    lay(ownSettings(), own);
    // The backslash path names the shipped file relative to the program folder, which the override
    // in init makes resolve inside m_program.
    const forms::Setting setting = forms::readSetting(QStringLiteral("\\parlenta.ini"), QStringLiteral("Bank/Password"));
    QCOMPARE(setting.value, value);
    if (problemNames.isEmpty()) {
        QVERIFY2(setting.problem.isEmpty(), qPrintable(setting.problem));
    } else {
        // The message names the file that could not be read.
        const QString named = problemNames == u"own" ? ownSettings() : programFile(QStringLiteral("parlenta.ini"));
        // The message is expected to show the path with native separators.
        QVERIFY2(setting.problem.contains(QDir::toNativeSeparators(named)), qPrintable(setting.problem));
        QVERIFY2(setting.problem.contains(problemSays), qPrintable(setting.problem));
    }
}

void TestUserFiles::ownBankWins_data()
{
    QTest::addColumn<bool>("ownBank");
    QTest::newRow("own bank") << true;
    QTest::newRow("no own bank") << false;
}

void TestUserFiles::ownBankWins()
{
    QFETCH(bool, ownBank);
    lay(programFile(QStringLiteral("Vantreldemo.mdb")), QStringLiteral("program's"));
    // The user's copy of the bank goes under the data folder, with the same name as the program's.
    const QString own = QDir(m_data.path()).filePath(QStringLiteral("parlenta/Vantreldemo.mdb"));
    if (ownBank)
        lay(own, QStringLiteral("user's"));
    // When present, the user's copy is preferred over the program's file of the same relative
    // name.
    QCOMPARE(forms::userOrProgramPath(QStringLiteral("\\Vantreldemo.mdb")),
             ownBank ? own : programFile(QStringLiteral("Vantreldemo.mdb")));
}

QTEST_GUILESS_MAIN(TestUserFiles)
#include "tst_userfiles.moc"
