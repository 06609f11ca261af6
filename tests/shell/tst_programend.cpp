// When the program ends: the terms window's buttons and close box, with and
// without the About window open.
#include "character/loadcharacter.h"
#include "forms/messagebox.h"
#include "forms/programfolder.h"
#include "forms/windowregistry.h"
#include "quiz/frmflash.h"
#include "shell/frmabout.h"
#include "shell/frmintro.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestProgramEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void termsWindowOpensWithFocusOnYes();
    void noClosesEverything_data();
    void noClosesEverything();
    void yesKeepsAboutOpen();
    void closeBox_data();
    void closeBox();
    void aboutIsOpenedOnce();

private:
    // Names of the three registered windows that are loaded, always in the order intro, About,
    // quiz, which the expected lists in the tests follow.
    QStringList loaded() const;
    // The same registry singleton the windows under test use, so its loaded state and signal
    // reflect what they did.
    forms::WindowRegistry &registry = forms::WindowRegistry::instance();
    frmIntro *intro = nullptr;
    // An empty temporary folder used as the program folder; it lives for the whole test case and
    // is removed afterwards.
    QTemporaryDir m_folder;
};

void TestProgramEnd::initTestCase()
{
    // The quiz window opens on an empty program folder, without a character:
    // its messages are collected, and the character dialog is cancelled.
    QVERIFY(m_folder.isValid());
    // Set once for the whole run: the quiz window finds no character files in the empty folder,
    // its messages are swallowed, and the character file dialog returns no choice, as if
    // cancelled.
    forms::setProgramFolderOverride(m_folder.path());
    forms::setMessageBoxHandler([](const QString &) {});
    character::setFileDialog([](QWidget *, const QString &, const QString &) {
        return std::optional<QString>();
    });
    // Registration is done once here, while init and cleanup only show and unload windows around
    // each test.
    registry.registerWindow<frmIntro>();
    registry.registerWindow<FrmAbout>();
    registry.registerWindow<frmFlash>();
}

void TestProgramEnd::init()
{
    intro = registry.show<frmIntro>();
    QVERIFY(intro);
    QVERIFY(QTest::qWaitForWindowExposed(intro));
}

void TestProgramEnd::cleanup()
{
    registry.unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList TestProgramEnd::loaded() const
{
    QStringList names;
    for (const char *name : {"frmIntro", "FrmAbout", "frmFlash"}) {
        if (registry.isLoaded(QLatin1String(name)))
            names << QLatin1String(name);
    }
    return names;
}

void TestProgramEnd::termsWindowOpensWithFocusOnYes()
{
    // Focus settles only once the window is active, so QTRY_COMPARE polls until Yes has it.
    QApplication::setActiveWindow(intro);
    QTRY_COMPARE(QApplication::focusWidget(), intro->Command1);
    // Tab order: Yes, No, the title, the terms, About, the question.
    const QList<QWidget *> order = {intro->Command2, static_cast<QWidget *>(intro->Text6),
                                    intro->Text1, intro->Command3, intro->Text2};
    // Starting from Yes, each step follows the focus chain and skips widgets that take no focus,
    // so only focusable controls are compared; five steps cover the expected order after Yes.
    QWidget *current = intro->Command1;
    for (QWidget *expected : order) {
        current = current->nextInFocusChain();
        while (current->focusPolicy() == Qt::NoFocus)
            current = current->nextInFocusChain();
        QCOMPARE(current, expected);
    }
    QCOMPARE(intro->Command1->accessibleName(), QStringLiteral("Yes"));
}

void TestProgramEnd::noClosesEverything_data()
{
    QTest::addColumn<bool>("withAbout");
    QTest::newRow("terms window alone") << false;
    QTest::newRow("About open") << true;
}

void TestProgramEnd::noClosesEverything()
{
    QFETCH(bool, withAbout);
    // The spy is created before any click, so it counts the one lastWindowClosed emission that
    // ending the program must produce.
    QSignalSpy ended(&registry, &forms::WindowRegistry::lastWindowClosed);
    if (withAbout)
        QTest::mouseClick(intro->Command3, Qt::LeftButton);
    QCOMPARE(registry.isLoaded(QStringLiteral("FrmAbout")), withAbout);
    QTest::mouseClick(intro->Command2, Qt::LeftButton);
    // No unloads every window, About included when it is open.
    QCOMPARE(loaded(), QStringList());
    QCOMPARE(ended.count(), 1);
}

void TestProgramEnd::yesKeepsAboutOpen()
{
    QSignalSpy ended(&registry, &forms::WindowRegistry::lastWindowClosed);
    QTest::mouseClick(intro->Command3, Qt::LeftButton);
    QTest::mouseClick(intro->Command1, Qt::LeftButton);
    // Yes opens the quiz window and leaves About loaded, so the program has not ended and no
    // signal is emitted.
    QCOMPARE(loaded(), (QStringList{"FrmAbout", "frmFlash"}));
    QVERIFY(registry.find<frmFlash>()->isVisible());
    QCOMPARE(ended.count(), 0);
}

void TestProgramEnd::closeBox_data()
{
    QTest::addColumn<bool>("withAbout");
    QTest::newRow("terms window alone") << false;
    QTest::newRow("About open") << true;
}

void TestProgramEnd::closeBox()
{
    QFETCH(bool, withAbout);
    QSignalSpy ended(&registry, &forms::WindowRegistry::lastWindowClosed);
    if (withAbout)
        QTest::mouseClick(intro->Command3, Qt::LeftButton);
    // With About open, closing the terms window leaves About loaded, and the signal waits until
    // About is closed too.
    intro->close();
    QCOMPARE(ended.count(), withAbout ? 0 : 1);
    if (withAbout) {
        QCOMPARE(loaded(), QStringList{"FrmAbout"});
        registry.find<FrmAbout>()->close();
        QCOMPARE(ended.count(), 1);
    }
}

void TestProgramEnd::aboutIsOpenedOnce()
{
    QTest::mouseClick(intro->Command3, Qt::LeftButton);
    FrmAbout *about = registry.find<FrmAbout>();
    // A second click on About must reuse the loaded window, not create another.
    QTest::mouseClick(intro->Command3, Qt::LeftButton);
    QCOMPARE(registry.find<FrmAbout>(), about);
    QVERIFY(about->isVisible());
}

QTEST_MAIN(TestProgramEnd)
#include "tst_programend.moc"
