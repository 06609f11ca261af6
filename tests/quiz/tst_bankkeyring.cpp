// The desktop's keyring as the quiz uses it, on a machine where no secret
// service runs: asking it fails with a message and never hangs, and nothing
// is written anywhere in its place.
#include "quiz/bankkeyring.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

class TestBankKeyring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void withoutASecretServiceEveryRequestFails();

private:
    QTemporaryDir m_home;
};

void TestBankKeyring::initTestCase()
{
    QVERIFY(m_home.isValid());
    // A session bus that is not there, so that no real keyring of the
    // machine's is ever touched and none is started on demand.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(m_home.filePath(QStringLiteral("no-bus"))));
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
}

void TestBankKeyring::withoutASecretServiceEveryRequestFails()
{
    const QString bank = m_home.filePath(QStringLiteral("own.mdb"));
    const binary::ErrorOr<void> written = bankKeyring().writePassword(bank, QStringLiteral("s3cret"));
    QVERIFY(!written);
    QVERIFY(!written.errorMessage().isEmpty());
    const binary::ErrorOr<std::optional<QString>> read = bankKeyring().readPassword(bank);
    QVERIFY(!read || !read->has_value());

    // The password went into no file in its place.
    QDirIterator files(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains("s3cret"), qPrintable(file.fileName()));
    }
}

QTEST_GUILESS_MAIN(TestBankKeyring)
#include "tst_bankkeyring.moc"
