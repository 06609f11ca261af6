// The jump list's picks: what counts as choosing an entry and what does not.
#include "forms/picklist.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestPickList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void keysOnTheClosedBox_data();
    void keysOnTheClosedBox();
    void screenReaderSelectionPicks();
    void movingThroughTheOpenListPicksNothing();

private:
    // Rebuilt by init before every test and freed by cleanup, so no popup or selection carries
    // over.
    std::unique_ptr<forms::PickList> list;
};

void TestPickList::init()
{
    // An editable box of entries "1" to "10", starting at index 0. Key clicks and the popup need
    // the window exposed and focused first.
    list = std::make_unique<forms::PickList>();
    list->setEditable(true);
    for (int number = 1; number <= 10; ++number)
        list->addItem(QString::number(number));
    list->setCurrentIndex(0);
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list.get()));
    list->setFocus();
}

void TestPickList::cleanup()
{
    list.reset();
}

void TestPickList::keysOnTheClosedBox_data()
{
    QTest::addColumn<QString>("keys");
    // picked is the row index carried by the picked signal.
    QTest::addColumn<int>("picked"); // -1: nothing

    // From index 0, Down or Page Down on the closed box moves one entry to index 1 and picks it.
    QTest::newRow("Down steps and picks") << "down" << 1;
    QTest::newRow("Page Down steps and picks") << "pagedown" << 1;
    // Typing "7" only edits the text, and Return then picks nothing.
    QTest::newRow("a typed number and Return pick nothing") << "7 return" << -1;
}

void TestPickList::keysOnTheClosedBox()
{
    QFETCH(QString, keys);
    QFETCH(int, picked);

    QSignalSpy picks(list.get(), &forms::PickList::picked);
    // Words in keys name special keys, and anything else is typed as characters.
    for (const QString &key : keys.split(QLatin1Char(' '))) {
        if (key == QLatin1String("down"))
            QTest::keyClick(list.get(), Qt::Key_Down);
        else if (key == QLatin1String("pagedown"))
            QTest::keyClick(list.get(), Qt::Key_PageDown);
        else if (key == QLatin1String("return"))
            QTest::keyClick(list.get(), Qt::Key_Return);
        else
            QTest::keyClicks(list.get(), key);
    }
    if (picked < 0) {
        QCOMPARE(picks.count(), 0);
    } else {
        QCOMPARE(picks.count(), 1);
        QCOMPARE(picks.first().first().toInt(), picked);
    }
}

// A screen reader opens the list with the box's own action and selects an
// entry, which is a pick: the list closes on that entry.
void TestPickList::screenReaderSelectionPicks()
{
    QSignalSpy picks(list.get(), &forms::PickList::picked);
    list->showPopup();
    QTRY_VERIFY(list->view()->isVisible());
    QAccessibleInterface *entries = QAccessible::queryAccessibleInterface(list->view());
    QVERIFY(entries);
    // child(6) is the seventh entry, whose text is "7", so the pick must report index 6.
    QAccessibleInterface *seventh = entries->child(6);
    QVERIFY(seventh && seventh->actionInterface());
    QCOMPARE(seventh->text(QAccessible::Name), QStringLiteral("7"));
    seventh->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QTRY_COMPARE(picks.count(), 1);
    QCOMPARE(picks.first().first().toInt(), 6);
    QCOMPARE(list->currentText(), QStringLiteral("7"));
    QTRY_VERIFY(!list->view()->isVisible());
}

// The mouse over the list and the arrow keys in it move through the entries;
// leaving with Escape picks nothing.
void TestPickList::movingThroughTheOpenListPicksNothing()
{
    QSignalSpy picks(list.get(), &forms::PickList::picked);
    list->showPopup();
    QTRY_VERIFY(list->view()->isVisible());
    // Starts at entry 4 and steps to 5 inside the open list, and neither move may pick.
    list->view()->setCurrentIndex(list->model()->index(4, 0));
    QTest::keyClick(list->view(), Qt::Key_Down);
    QTest::keyClick(list->view(), Qt::Key_Escape);
    QTRY_VERIFY(!list->view()->isVisible());
    // Lets events queued by closing the list run, so a late pick would still be counted.
    QTest::qWait(0);
    QCOMPARE(picks.count(), 0);
}

QTEST_MAIN(TestPickList)
#include "tst_picklist.moc"
