/*
 * Checks the binary layer's three ways of reaching a file the user names (checking, opening and
 * reading) against a size cap given by a FileKind. For each row, makeNode builds the node that row
 * names inside a fresh temporary folder: a FIFO, a folder, a Unix socket, a link to /dev/zero, a
 * name with nothing behind it, or a regular file of a given number of 'x' bytes. The refusal test
 * expects the same message from all three calls, which is the native path, then ": ", then the
 * row's reason. The reading test expects both the read bytes and the opened device's contents to
 * equal what was written.
 */
#include "binary/regularfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using binary::FileKind;

namespace {

// The cap is 16 bytes, so a 17-byte file is one over it and a 16-byte file sits exactly at it; the
// name "test file" appears inside the refusal message.
const FileKind SmallFile{QStringLiteral("test file"), 16};

// The kinds of node a user can name instead of a file, made in dir.
QString makeNode(const QTemporaryDir &dir, const QString &kind)
{
    // Every node except the device lives inside dir, so it goes away with the temporary folder; an
    // empty return tells the caller the node could not be made.
    const QString path = dir.filePath(kind);
    const QByteArray native = QFile::encodeName(path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(native.constData(), 0600) == 0 ? path : QString();
    if (kind == QLatin1String("folder"))
        return QDir().mkdir(path) ? path : QString();
    // This row names /dev/zero itself rather than a node in dir, so the expected message carries
    // that path.
    if (kind == QLatin1String("device"))
        return QStringLiteral("/dev/zero");
    // A symbolic link with an .acs name that points at /dev/zero; the expected reason is the
    // device's, so the check must look through the link rather than judge the link itself.
    if (kind == QLatin1String("link to device"))
        return QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("Evil.acs")))
            ? dir.filePath(QStringLiteral("Evil.acs")) : QString();
    if (kind == QLatin1String("socket")) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // sun_path has a fixed length and needs room for the terminating zero, so a temporary path
        // that long or longer fails the row instead of being truncated.
        if (fd < 0 || size_t(native.size()) >= sizeof address.sun_path)
            return QString();
        qstrncpy(address.sun_path, native.constData(), sizeof address.sun_path);
        // Binding creates the socket node on disk, and the node outlives the descriptor closed
        // just below, which is all the check needs.
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        return bound ? path : QString();
    }
    // The path is returned without creating anything, so the check sees a name with nothing behind
    // it.
    if (kind == QLatin1String("missing"))
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // Any other kind is a byte count, so "17" writes 17 'x' bytes; a kind that is not a number
    // gives toInt() zero and so an empty file.
    file.write(QByteArray(kind.toInt(), 'x'));
    return path;
}

} // namespace

class tst_RegularFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusesWhatIsNotAFile_data();
    void refusesWhatIsNotAFile();
    void readsAFileUpToItsCap_data();
    void readsAFileUpToItsCap();
};

// Each node is refused at once (a pipe or a device would otherwise block or
// never end), by every entry point, with a message that names the file and
// says what it is.
void tst_RegularFile::refusesWhatIsNotAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("named pipe") << "fifo" << "is a named pipe, not a file";
    QTest::newRow("folder") << "folder" << "is a folder, not a file";
    QTest::newRow("device") << "device" << "is a device, not a file";
    QTest::newRow("link to a device") << "link to device" << "is a device, not a file";
    QTest::newRow("socket") << "socket" << "is a socket, not a file";
    QTest::newRow("missing") << "missing" << "does not exist";
    QTest::newRow("larger than its kind") << "17" << "is 17 bytes, larger than a test file can be (16 bytes)";
}

void tst_RegularFile::refusesWhatIsNotAFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = makeNode(dir, kind);
    QVERIFY2(!path.isEmpty(), qPrintable(kind));
    // For the missing row on Unix, the expectation is the folder's path followed by "/missing:
    // does not exist".
    const QString expected = QDir::toNativeSeparators(path) + QStringLiteral(": ") + why;

    const binary::ErrorOr<void> checked = binary::checkRegularFile(path, SmallFile);
    QVERIFY(!checked);
    QCOMPARE(checked.errorMessage(), expected);
    const auto opened = binary::openRegularFile(path, SmallFile);
    QVERIFY(!opened);
    QCOMPARE(opened.errorMessage(), expected);
    const auto read = binary::readRegularFile(path, SmallFile);
    QVERIFY(!read);
    QCOMPARE(read.errorMessage(), expected);
}

void tst_RegularFile::readsAFileUpToItsCap_data()
{
    QTest::addColumn<int>("size");
    // Sizes 0, 1 and 16 cover the empty file and the cap itself, and both must be accepted; 17
    // bytes is refused in the other test.
    QTest::newRow("empty") << 0;
    QTest::newRow("one byte") << 1;
    QTest::newRow("at the cap") << 16;
}

void tst_RegularFile::readsAFileUpToItsCap()
{
    QFETCH(int, size);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = makeNode(dir, QString::number(size));
    QVERIFY(!path.isEmpty());

    QVERIFY(binary::checkRegularFile(path, SmallFile));
    const auto read = binary::readRegularFile(path, SmallFile);
    QVERIFY2(read, qPrintable(read.errorMessage()));
    QCOMPARE(*read, QByteArray(size, 'x'));
    auto opened = binary::openRegularFile(path, SmallFile);
    QVERIFY2(opened, qPrintable(opened.errorMessage()));
    // The opened result holds a pointer to the device, hence the double dereference before
    // readAll.
    QCOMPARE((*opened)->readAll(), QByteArray(size, 'x'));
}

QTEST_GUILESS_MAIN(tst_RegularFile)
#include "tst_regularfile.moc"
