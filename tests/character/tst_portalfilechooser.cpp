// The desktop's file dialog asked for through its portal, against a stand-in
// portal on a session bus of the test's own.
#include "character/portalfilechooser.h"

#include "missing.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>

using character::PortalChoice;

namespace {

// These are the well-known portal name and object path, registered on the test's own bus by
// startPortal.
const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

} // namespace

// Answers every OpenFile with the code and file it is given, the way the
// portal does: the request's path at once, the answer as a signal on it.
class StandInPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")

public:
    // The result code and uri sent back for the next OpenFile; the test sets them from its own
    // thread through a blocking call into the portal's thread.
    uint code = 0;
    QString uri;
    // The folder named by the last request, with its final byte removed.
    QString askedFolder;

public Q_SLOTS:
    // The trailing QDBusMessage parameter is not part of the D-Bus signature; it gives the slot
    // the caller's message and so the caller's unique name.
    QDBusObjectPath OpenFile(const QString &parentWindow, const QString &title, const QVariantMap &options,
                             const QDBusMessage &message)
    {
        Q_UNUSED(parentWindow);
        Q_UNUSED(title);
        // The request path is the caller's unique name without its leading ':' and with '.' turned
        // into '_', then the caller's handle_token; for example, ":1.42" with token "t" gives
        // .../request/1_42/t.
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = PortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/')
            + options.value(QStringLiteral("handle_token")).toString();
        // current_folder arrives as bytes ending in a terminating byte, which chopped(1) drops
        // before the test compares it.
        askedFolder = QString::fromUtf8(options.value(QStringLiteral("current_folder")).toByteArray()).chopped(1);
        // The answer is sent from the event loop after OpenFile has returned, so the caller has
        // the request path before its Response signal arrives.
        QTimer::singleShot(0, this, [this, path] {
            QDBusMessage response = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                               QStringLiteral("Response"));
            QVariantMap results;
            // With no uri set, the results carry no "uris" key at all.
            if (!uri.isEmpty())
                results.insert(QStringLiteral("uris"), QStringList{uri});
            response << code << results;
            // Sent on the connection that startPortal opened under this name in the portal's
            // thread.
            QDBusConnection(QStringLiteral("stand-in portal")).send(response);
        });
        return QDBusObjectPath(path);
    }
};

class TestPortalFileChooser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void noPortalMeansOurOwnDialog();
    void answers_data();
    void answers();

private:
    void startPortal();

    // A private dbus-daemon that runs for the test's lifetime.
    QProcess m_bus;
    QThread m_portalThread;
    StandInPortal *m_portal = nullptr;
};

void TestPortalFileChooser::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        PARLENTA_MISSING(QStringLiteral("the program dbus-daemon (Debian package dbus-daemon)"));
    m_bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    QVERIFY(m_bus.waitForStarted());
    QVERIFY(m_bus.waitForReadyRead());
    // With --print-address, the daemon writes its address as its first line of output.
    const QByteArray address = m_bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    // Before the session bus is first used, so that it is this one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestPortalFileChooser::cleanupTestCase()
{
    // The portal lives in m_portalThread, so its deleteLater is queued there before that thread is
    // asked to quit.
    if (m_portal)
        QMetaObject::invokeMethod(m_portal, &QObject::deleteLater);
    m_portalThread.quit();
    m_portalThread.wait();
    m_bus.kill();
    m_bus.waitForFinished();
}

// The stand-in answers from a thread of its own, as the real portal answers
// from a process of its own while the program waits.
void TestPortalFileChooser::startPortal()
{
    // The portal is started once and kept for all remaining rows.
    if (m_portal)
        return;
    m_portal = new StandInPortal;
    m_portal->moveToThread(&m_portalThread);
    m_portalThread.start();
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    bool registered = false;
    // The connection is opened inside the portal's thread so its incoming calls are delivered
    // there. BlockingQueuedConnection keeps this function waiting until the lambda has run, so the
    // references it captures are still alive and registered is set before it is checked.
    QMetaObject::invokeMethod(
        m_portal,
        [&] {
            QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("stand-in portal"));
            registered = bus.registerObject(PortalPath, m_portal, QDBusConnection::ExportAllSlots)
                && bus.registerService(PortalService);
        },
        Qt::BlockingQueuedConnection);
    QVERIFY(registered);
}

void TestPortalFileChooser::noPortalMeansOurOwnDialog()
{
    // This test runs before answers, where the portal is first registered; the portal stays
    // registered afterwards, so the order of the slots matters.
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(PortalService));
    const PortalChoice choice = character::chooseFileThroughPortal(nullptr, QStringLiteral("/tmp"),
                                                                   QStringLiteral("Characters (*.acs)"),
                                                                   QStringLiteral("*.acs"));
    QCOMPARE(choice.outcome, PortalChoice::Outcome::Unavailable);
}

void TestPortalFileChooser::answers_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("path");

    // A file URI is percent-decoded into a local path, so %20 becomes a space.
    QTest::newRow("a file chosen") << 0u << "file:///home/someone/My%20Genie.acs"
                                   << int(PortalChoice::Outcome::Chosen) << "/home/someone/My Genie.acs";
    QTest::newRow("cancelled") << 1u << "" << int(PortalChoice::Outcome::Cancelled) << "";
    // The desktop could not show its dialog: ours is shown instead.
    QTest::newRow("ended otherwise") << 2u << "" << int(PortalChoice::Outcome::Unavailable) << "";
    // A URI that is not a file URI counts as cancelled even with code 0, and no path is given.
    QTest::newRow("not a local file") << 0u << "https://example.org/a.acs"
                                      << int(PortalChoice::Outcome::Cancelled) << "";
}

void TestPortalFileChooser::answers()
{
    QFETCH(uint, code);
    QFETCH(QString, uri);
    QFETCH(int, outcome);
    QFETCH(QString, path);

    startPortal();
    QMetaObject::invokeMethod(
        m_portal, [&] { m_portal->code = code; m_portal->uri = uri; }, Qt::BlockingQueuedConnection);
    const PortalChoice choice = character::chooseFileThroughPortal(
        nullptr, QStringLiteral("/opt/parlenta/msagent/chars"), QStringLiteral("Characters (*.acs)"),
        QStringLiteral("*.acs"));
    QCOMPARE(int(choice.outcome), outcome);
    QCOMPARE(choice.path, path);
    QString asked;
    QMetaObject::invokeMethod(m_portal, [&] { asked = m_portal->askedFolder; }, Qt::BlockingQueuedConnection);
    // The starting folder must reach the portal unchanged apart from the terminating byte, which
    // StandInPortal has already removed.
    QCOMPARE(asked, QStringLiteral("/opt/parlenta/msagent/chars"));
}

QTEST_MAIN(TestPortalFileChooser)
#include "tst_portalfilechooser.moc"
