// The About window's links: yellow under the pointer, white again only over
// the window's bare surface, and a click opens the link's address.
#include "forms/colorvalue.h"
#include "forms/linklabel.h"
#include "forms/shellopen.h"
#include "forms/windowregistry.h"
#include "shell/frmabout.h"

#include "forms/picturebox.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {
// The two link colours the tests expect, compared as exact RGB values against the colour each
// label paints its text with.
const QColor Yellow(255, 255, 0);
const QColor White(255, 255, 255);

// Reads the link colour from the label palette's WindowText role, which is where the tests expect
// the window to set it.
QColor colorOf(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

// A mouse move with no button held, as the pointer passing over a control.
void moveOver(QWidget *widget, QPoint at = QPoint(2, 2))
{
    // QTest::mouseMove places the pointer, and the button-less move sent straight to the widget
    // afterwards makes its move handling run at that point whatever the pointer move itself
    // delivered.
    QTest::mouseMove(widget, at);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}
} // namespace

class TestFrmAbout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void linksStartWhite();
    void moveOverLinksAndSurface();
    void clickOpensTheAddressAndKeepsColours_data();
    void clickOpensTheAddressAndKeepsColours();
    void okUnloadsAndTheNextOpeningStartsWhite();

private:
    // Refreshed by init and again after OK unloads the window, because the earlier instance is
    // deleted once deferred deletes are flushed.
    FrmAbout *about = nullptr;
    // Addresses handed to the substituted opener, in click order; emptied at the start of every
    // test.
    QStringList opened;
};

void TestFrmAbout::init()
{
    opened.clear();
    // Link clicks land in the list instead of launching anything, so a test can check exactly
    // which address was asked for; cleanup puts back an empty opener.
    forms::setAddressOpener([this](const QString &address) { opened << address; });
    about = forms::WindowRegistry::instance().show<FrmAbout>();
    QVERIFY(QTest::qWaitForWindowExposed(about));
}

void TestFrmAbout::cleanup()
{
    forms::WindowRegistry::instance().unloadAll();
    // Flushing deferred deletes destroys the unloaded window now, so the next init shows a fresh
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    forms::setAddressOpener({});
}

void TestFrmAbout::linksStartWhite()
{
    for (QLabel *link : about->links())
        QCOMPARE(colorOf(link), White);
    QCOMPARE(about->Label3->text(), QStringLiteral("Home Page    https://www.parlenta.example/"));
    QVERIFY(about->Label3->font().underline());
    QCOMPARE(about->Label8->toolTip(),
             QStringLiteral("Click here to Download Microsoft Charatures and support files"));
    QVERIFY(about->Label9->toolTip().isEmpty());
    // A bitmap cursor means the links carry their own pointer image rather than a standard shape.
    QCOMPARE(about->Label3->cursor().shape(), Qt::BitmapCursor);
}

void TestFrmAbout::moveOverLinksAndSurface()
{
    moveOver(about->Label3);
    QCOMPARE(colorOf(about->Label3), Yellow);
    // Straight onto another link, the logo, a plain label and the button:
    // the first link stays yellow.
    moveOver(about->Label8);
    moveOver(about->Picture1);
    moveOver(about->Label7);
    moveOver(about->Command1);
    QCOMPARE(colorOf(about->Label3), Yellow);
    QCOMPARE(colorOf(about->Label8), Yellow);
    QCOMPARE(colorOf(about->Label4), White);
    QCOMPARE(colorOf(about->Label7), White);

    // The bare surface turns every link white.
    const QPoint bare(2, about->height() - 3);
    // The point, two pixels in and just above the bottom edge, must hit no child, otherwise the
    // move would land on a control rather than on the window's bare surface.
    QVERIFY(!about->childAt(bare));
    moveOver(about, bare);
    for (QLabel *link : about->links())
        QCOMPARE(colorOf(link), White);
}

void TestFrmAbout::clickOpensTheAddressAndKeepsColours_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("address");
    QTest::newRow("home page") << "Label3" << "https://www.parlenta.example/";
    QTest::newRow("feedback") << "Label4" << "mailto:feedback@parlenta.example";
    QTest::newRow("Agent download") << "Label8" << "http://www.microsoft.com/msagent/downloads/user.aspx";
    QTest::newRow("first site") << "Label6" << "https://tmafe.com/msagent";
    QTest::newRow("second site") << "Label9" << "https://agentpedia.tmafe.com/";
}

void TestFrmAbout::clickOpensTheAddressAndKeepsColours()
{
    QFETCH(QString, label);
    QFETCH(QString, address);
    // The names follow the order links() is expected to return, so indexOf turns a row's name into
    // a position, e.g. "Label8" gives 2.
    const QStringList names = {"Label3", "Label4", "Label8", "Label6", "Label9"};
    QLabel *link = about->links().at(names.indexOf(label));
    moveOver(link);
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(opened, QStringList{address});
    // After the click the link is still yellow and the window still open.
    QCOMPARE(colorOf(link), Yellow);
    QVERIFY(about->isVisible());
}

void TestFrmAbout::okUnloadsAndTheNextOpeningStartsWhite()
{
    moveOver(about->Label4);
    QTest::mouseClick(about->Command1, Qt::LeftButton);
    QVERIFY(!forms::WindowRegistry::instance().isLoaded(QStringLiteral("FrmAbout")));
    // The old window is destroyed before show() runs again, so the new one must start white even
    // though Label4 was yellow when OK was clicked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    about = forms::WindowRegistry::instance().show<FrmAbout>();
    QCOMPARE(colorOf(about->Label4), White);
}

QTEST_MAIN(TestFrmAbout)
#include "tst_frmabout.moc"
