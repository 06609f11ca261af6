/*
 * Checks the WindowRegistry singleton, which creates, shows, finds and unloads forms by type or by
 * name. init registers two test forms: frmOne counts calls to load in a file-level counter, and
 * frmTwo offers the Ringable interface. cleanup unloads everything and delivers deferred deletes,
 * so each test starts with no window loaded even though the registry itself is shared.
 */
#include "forms/form.h"
#include "forms/windowregistry.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {
// Counts load calls across all frmOne instances; init resets it because the counter outlives each
// test.
int loadsRun = 0;
} // namespace

class frmOne : public forms::Form
{
    Q_OBJECT
public:
    void load() override { ++loadsRun; }
    // Set by tests to tell an existing instance from a freshly created one, which starts at 0.
    int state = 0;
};

// Something a window lets other windows do to it.
class Ringable
{
public:
    virtual ~Ringable() = default;
    virtual void ring() = 0;
};
// Q_DECLARE_INTERFACE together with Q_INTERFACES in frmTwo lets qobject_cast reach Ringable from a
// QObject pointer.
Q_DECLARE_INTERFACE(Ringable, "parlenta.tests.Ringable")

class frmTwo : public forms::Form, public Ringable
{
    Q_OBJECT
    Q_INTERFACES(Ringable)
public:
    void ring() override { ++rings; }
    int rings = 0;
};

class TestWindowRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void loadCreatesOnce();
    void unloadStartsAfresh();
    void showBringsTheSameWindowToFront();
    void closeBoxUnloads();
    void unknownNamesLoadNothing();
    void lastWindowEndsTheProgram();
    void unloadInOrderSkipsWindowsThatAreNotOpen();
    void windowsAreFoundByWhatTheyOffer();

private:
    // A reference to the process-wide registry, so state persists between tests unless cleanup
    // removes it; init registers both forms again before every test.
    forms::WindowRegistry &registry = forms::WindowRegistry::instance();
};

void TestWindowRegistry::init()
{
    loadsRun = 0;
    registry.registerWindow<frmOne>();
    registry.registerWindow<frmTwo>();
}

void TestWindowRegistry::cleanup()
{
    registry.unloadAll();
    // Closed windows are deleted later; delivering DeferredDelete events here destroys them before
    // the next test's init.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestWindowRegistry::loadCreatesOnce()
{
    frmOne *first = registry.load<frmOne>();
    QVERIFY(first);
    first->state = 7;
    // Loading by type or by name returns the same instance, and load has run only once.
    QCOMPARE(registry.load<frmOne>(), first);
    QCOMPARE(registry.load(QStringLiteral("frmOne")), first);
    QCOMPARE(loadsRun, 1);
    QCOMPARE(first->objectName(), QStringLiteral("frmOne"));
    // load creates the window without showing it.
    QVERIFY(!first->isVisible());
}

void TestWindowRegistry::unloadStartsAfresh()
{
    registry.load<frmOne>()->state = 7;
    registry.unload<frmOne>();
    QVERIFY(!registry.isLoaded(QStringLiteral("frmOne")));
    // A load after unload makes a new window, so state is back to 0 and load has run twice.
    QCOMPARE(registry.load<frmOne>()->state, 0);
    QCOMPARE(loadsRun, 2);
}

void TestWindowRegistry::showBringsTheSameWindowToFront()
{
    frmOne *shown = registry.show<frmOne>();
    QVERIFY(shown->isVisible());
    QCOMPARE(registry.show<frmOne>(), shown);
    QCOMPARE(registry.loadedCount(), 1);
}

void TestWindowRegistry::closeBoxUnloads()
{
    QPointer<frmOne> window = registry.show<frmOne>();
    registry.show<frmTwo>();
    // Closing through the close box unloads the window at once, while the object stays alive until
    // deferred deletes are delivered.
    QVERIFY(window->close());
    QVERIFY(!registry.isLoaded(QStringLiteral("frmOne")));
    QCOMPARE(registry.loadedCount(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
}

void TestWindowRegistry::unknownNamesLoadNothing()
{
    QCOMPARE(registry.load(QStringLiteral("frmMissing")), nullptr);
    QCOMPARE(registry.show(QStringLiteral("frmMissing")), nullptr);
    QCOMPARE(registry.loadedCount(), 0);
}

void TestWindowRegistry::lastWindowEndsTheProgram()
{
    QSignalSpy ended(&registry, &forms::WindowRegistry::lastWindowClosed);
    registry.show<frmOne>();
    registry.show<frmTwo>();
    // frmTwo is still open, so the signal must not have been emitted yet.
    registry.unload<frmOne>();
    QCOMPARE(ended.count(), 0);
    registry.find<frmTwo>()->close();
    QCOMPARE(ended.count(), 1);
}

void TestWindowRegistry::unloadInOrderSkipsWindowsThatAreNotOpen()
{
    QSignalSpy ended(&registry, &forms::WindowRegistry::lastWindowClosed);
    registry.show<frmTwo>();
    // Names that are not open or not registered are passed over, and the signal fires once the
    // last open window goes.
    registry.unloadInOrder({"frmOne", "frmMissing", "frmTwo"});
    QCOMPARE(registry.loadedCount(), 0);
    // frmOne was not open, and unloading did not create it.
    QCOMPARE(loadsRun, 0);
    QCOMPARE(ended.count(), 1);
}

void TestWindowRegistry::windowsAreFoundByWhatTheyOffer()
{
    registry.load<frmOne>();
    // Not loaded: nothing offers it, and looking does not load it.
    QCOMPARE(registry.findOffering<Ringable>(), nullptr);
    QCOMPARE(registry.windowOffering<Ringable>(), nullptr);
    QVERIFY(!registry.isLoaded(QStringLiteral("frmTwo")));

    frmTwo *two = registry.load<frmTwo>();
    Ringable *offered = registry.findOffering<Ringable>();
    QVERIFY(offered);
    offered->ring();
    QCOMPARE(two->rings, 1);
    QCOMPARE(registry.windowOffering<Ringable>(), two);

    registry.unload<frmTwo>();
    QCOMPARE(registry.findOffering<Ringable>(), nullptr);
}

QTEST_MAIN(TestWindowRegistry)
#include "tst_windowregistry.moc"
