/*
 * Checks that openAddress hands an address to xdg-open without waiting for it, and that a failing
 * exit code becomes a message box naming the kind of program that is absent. initTestCase makes a
 * temporary folder the whole PATH and routes message boxes into m_messages, and cleanupTestCase
 * restores both. Each row rewrites a script named xdg-open in that folder which records its
 * argument in a marker file and exits with the row's code.
 */
#include "forms/messagebox.h"
#include "forms/shellopen.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// Opening an address through xdg-open: a stand-in xdg-open on PATH answers
// as the real one does on a system with or without a browser.
class TestShellOpen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void noProgramIsReported_data();
    void noProgramIsReported();

private:
    QTemporaryDir m_bin;
    // The PATH from before the run, put back by cleanupTestCase.
    QByteArray m_path;
    QStringList m_messages;
};

void TestShellOpen::initTestCase()
{
    QVERIFY(m_bin.isValid());
    m_path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_bin.path()));
    forms::setMessageBoxHandler([this](const QString &text) { m_messages << text; });
}

void TestShellOpen::cleanupTestCase()
{
    qputenv("PATH", m_path);
    forms::setMessageBoxHandler({});
}

void TestShellOpen::noProgramIsReported_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message"); // empty: nothing is said

    // xdg-open ends with 3 when it finds no program for the address.
    QTest::newRow("browser opens the page") << 0 << "https://www.parlenta.example/" << "";
    QTest::newRow("no browser") << 3 << "https://www.parlenta.example/"
                                << "No web browser is set up on this system to open https://www.parlenta.example/.";
    QTest::newRow("no mail program") << 3 << "mailto:feedback@parlenta.example"
                                     << "No mail program is set up on this system to write to feedback@parlenta.example.";
    // Any nonzero exit code, not just 3, is expected to give the same message for a web address.
    QTest::newRow("opening fails") << 4 << "https://www.parlenta.example/books"
                                   << "No web browser is set up on this system to open https://www.parlenta.example/books.";
}

void TestShellOpen::noProgramIsReported()
{
    QFETCH(int, exitCode);
    QFETCH(QString, address);
    QFETCH(QString, message);

    const QString marker = QDir(m_bin.path()).filePath(QStringLiteral("opened"));
    // Removing the previous row's marker makes the wait below see only this row's argument.
    QFile::remove(marker);
    QFile script(QDir(m_bin.path()).filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // %1 and %2 become the marker path and the exit code; printf '%s' writes the address with no
    // trailing newline, so the file's content compares equal to address.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n").arg(marker).arg(exitCode).toUtf8());
    script.close();
    // Without the owner execute bit the shell could not run the script found on PATH.
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    m_messages.clear();
    QWidget window;
    forms::openAddress(address, &window);
    // The call returns at once; the answer comes when xdg-open ends.
    const auto handedOver = [&marker] {
        QFile opened(marker);
        return opened.open(QIODevice::ReadOnly) ? QString::fromUtf8(opened.readAll()) : QString();
    };
    QTRY_COMPARE(handedOver(), address);
    if (message.isEmpty()) {
        // With nothing to wait for, a fixed 200 ms pause gives a late message time to arrive
        // before checking that none did.
        QTest::qWait(200);
        QCOMPARE(m_messages, QStringList());
    } else {
        QTRY_COMPARE(m_messages, QStringList{message});
    }
}

QTEST_MAIN(TestShellOpen)
#include "tst_shellopen.moc"
