/*
 * Drives CharacterFileDialog the way a keyboard or screen-reader user would, over a tree that init
 * rebuilds before each test function. init creates chars/ holding two .acs files, a text file, a
 * hidden .acs file and a More/ folder, plus a separate mine/ folder. The tests check what the list
 * shows and in what order, the names the accessibility layer reports, where key presses and typed
 * names lead, and how the Look in box moves between places. The list view, name box and combo box
 * are found among the dialog's children by type or accessible name, so those names are part of
 * what is tested.
 */
#include "character/characterfiledialog.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using character::CharacterFileDialog;
using character::Place;

class TestCharacterFileDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void listsFoldersThenCharacterFiles();
    void itemsAreNamedForScreenReaders();
    void keys_data();
    void keys();
    void typedNames_data();
    void typedNames();
    void placesOpenTheirFolder();

private:
    // Paths are joined onto the temporary root, so every row names its folders relative to it, for
    // example "chars/More".
    QString path(const QString &relative) const { return QDir(m_root.path()).filePath(relative); }
    void makeFile(const QString &relative);
    QListView *list(CharacterFileDialog &dialog) const { return dialog.findChild<QListView *>(); }
    // Picks the line edit whose accessible name is "File name", since the dialog may hold other
    // line edits; returns null if none matches, and the caller's QVERIFY then fails.
    QLineEdit *nameBox(CharacterFileDialog &dialog) const
    {
        for (QLineEdit *box : dialog.findChildren<QLineEdit *>()) {
            if (box->accessibleName() == QLatin1String("File name"))
                return box;
        }
        return nullptr;
    }

    // One temporary root serves the whole object; init runs before every test function and
    // recreates the same tree in it, reopening existing files for writing.
    QTemporaryDir m_root;
};

void TestCharacterFileDialog::makeFile(const QString &relative)
{
    QFile file(path(relative));
    // Opening for writing creates an empty file; only the name matters to the dialog, and the
    // content is never read.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.fileName()));
}

// chars/ holds two characters (one in capitals), a text file, a hidden
// character and a folder of more characters.
void TestCharacterFileDialog::init()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("chars/More")));
    QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("mine")));
    makeFile(QStringLiteral("chars/Genie.acs"));
    makeFile(QStringLiteral("chars/ROBBY.ACS"));
    makeFile(QStringLiteral("chars/readme.txt"));
    makeFile(QStringLiteral("chars/.hidden.acs"));
    makeFile(QStringLiteral("chars/More/Fox.acs"));
    makeFile(QStringLiteral("mine/Joe.acs"));
}

void TestCharacterFileDialog::listsFoldersThenCharacterFiles()
{
    CharacterFileDialog dialog(nullptr, path(QStringLiteral("chars")), {}, QStringLiteral("Characters (*.acs)"));
    // The expected order shows the filter's rules: folders come first, then names matching *.acs
    // in any case, so ROBBY.ACS is listed while readme.txt and the dot-file .hidden.acs are not.
    QCOMPARE(dialog.listedNames(), (QStringList{"More", "Genie.acs", "ROBBY.ACS"}));
    // The first item is current, so a screen reader has one to read at once.
    QCOMPARE(list(dialog)->currentIndex().row(), 0);
    // A folder that does not exist empties the list instead of failing, and the list's description
    // then says why.
    dialog.setFolder(path(QStringLiteral("missing")));
    QVERIFY(dialog.listedNames().isEmpty());
    QVERIFY(list(dialog)->accessibleDescription().contains(QStringLiteral("No character files")));
}

// What the accessibility bus carries for each item is what a screen reader says.
void TestCharacterFileDialog::itemsAreNamedForScreenReaders()
{
    CharacterFileDialog dialog(nullptr, path(QStringLiteral("chars")), {}, QStringLiteral("Characters (*.acs)"));
    // The accessible tree is read only after the window is shown and exposed.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(list(dialog));
    QVERIFY(view);
    QCOMPARE(view->role(), QAccessible::List);
    QCOMPARE(view->text(QAccessible::Name), QStringLiteral("Character files"));
    QStringList spoken;
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface *item = view->child(i);
        QVERIFY(item);
        QCOMPARE(item->role(), QAccessible::ListItem);
        spoken.append(item->text(QAccessible::Name));
    }
    // A folder is announced with a ", folder" suffix while files are read by name alone, so a
    // listener can tell the two apart.
    QCOMPARE(spoken, (QStringList{"More, folder", "Genie.acs", "ROBBY.ACS"}));
    QLineEdit *name = nameBox(dialog);
    QVERIFY(name);
    QCOMPARE(QAccessible::queryAccessibleInterface(name)->text(QAccessible::Name), QStringLiteral("File name"));
}

void TestCharacterFileDialog::keys_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("chosen"); // empty: the dialog is still open

    // Each row is a space-separated key sequence starting from chars. When nothing is chosen,
    // folder and current say where the dialog stands and which item is current; for example,
    // "enter backspace" enters More, comes back, and leaves More current in chars.
    QTest::newRow("Down, Enter: a file chosen") << "down enter" << "chars" << "" << "chars/Genie.acs";
    QTest::newRow("Enter on a folder opens it") << "enter" << "chars/More" << "Fox.acs" << "";
    QTest::newRow("into a folder and out again") << "enter backspace" << "chars" << "More" << "";
    // Alt+Up from chars lands in the temporary root, where chars becomes current; the empty folder
    // column names that root.
    QTest::newRow("Alt+Up goes up") << "alt-up" << "" << "chars" << "";
    QTest::newRow("into a folder, then a file") << "enter enter" << "chars/More" << "" << "chars/More/Fox.acs";
    // Typing a first letter moves to the item starting with it, here ROBBY.ACS, without accepting
    // the dialog.
    QTest::newRow("a first letter") << "r" << "chars" << "ROBBY.ACS" << "";
}

void TestCharacterFileDialog::keys()
{
    QFETCH(QString, keys);
    QFETCH(QString, folder);
    QFETCH(QString, current);
    QFETCH(QString, chosen);

    CharacterFileDialog dialog(nullptr, path(QStringLiteral("chars")), {}, QStringLiteral("Characters (*.acs)"));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QListView *view = list(dialog);
    view->setFocus();
    // Maps the key names used in the rows to a key and modifiers; an unknown name fails the row
    // instead of being skipped.
    const QMap<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> named{
        {"down", {Qt::Key_Down, Qt::NoModifier}},
        {"enter", {Qt::Key_Return, Qt::NoModifier}},
        {"backspace", {Qt::Key_Backspace, Qt::NoModifier}},
        {"alt-up", {Qt::Key_Up, Qt::AltModifier}},
        {"r", {Qt::Key_R, Qt::NoModifier}},
    };
    for (const QString &key : keys.split(u' ')) {
        QVERIFY2(named.contains(key), qPrintable(key));
        const auto [code, modifiers] = named.value(key);
        QTest::keyClick(view, code, modifiers);
    }
    // A chosen file must accept the dialog exactly once, and then only the selected path is
    // compared.
    if (!chosen.isEmpty()) {
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(dialog.selectedFile(), path(chosen));
        return;
    }
    QCOMPARE(accepted.count(), 0);
    // cleanPath puts the expected path in the same form the dialog reports, for example with no
    // trailing separator.
    QCOMPARE(dialog.folder(), QDir::cleanPath(path(folder)));
    QCOMPARE(view->currentIndex().data().toString(), current);
}

void TestCharacterFileDialog::typedNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("folder"); // where the dialog stands afterwards
    QTest::addColumn<QString>("chosen"); // empty: still open

    QTest::newRow("a file's name") << "Genie.acs" << "chars" << "chars/Genie.acs";
    QTest::newRow("a folder's name opens it") << "More" << "chars/More" << "";
    // A relative path is resolved against the current folder, so chars/../mine/Joe.acs becomes
    // mine/Joe.acs while the folder still reads chars.
    QTest::newRow("a path into another folder") << "../mine/Joe.acs" << "chars" << "mine/Joe.acs";
    // Loading it tells the user what is wrong.
    QTest::newRow("a name that names no file") << "Nobody.acs" << "chars" << "chars/Nobody.acs";
}

void TestCharacterFileDialog::typedNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, folder);
    QFETCH(QString, chosen);

    CharacterFileDialog dialog(nullptr, path(QStringLiteral("chars")), {}, QStringLiteral("Characters (*.acs)"));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit *name = nameBox(dialog);
    QVERIFY(name);
    name->setFocus();
    // The text is set directly and Return is pressed in the box, so the outcome depends on the
    // typed name alone, not on the list's selection.
    name->setText(typed);
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(accepted.count(), chosen.isEmpty() ? 0 : 1);
    if (!chosen.isEmpty())
        QCOMPARE(dialog.selectedFile(), path(chosen));
    QCOMPARE(dialog.folder(), QDir::cleanPath(path(folder)));
}

void TestCharacterFileDialog::placesOpenTheirFolder()
{
    // Each Place pairs a label with a folder; the first one matches the starting folder, so the
    // box starts on it.
    const QList<Place> places{{"Program's characters", path(QStringLiteral("chars"))},
                              {"My characters", path(QStringLiteral("mine"))}};
    CharacterFileDialog dialog(nullptr, path(QStringLiteral("chars")), places, QStringLiteral("Characters (*.acs)"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *lookIn = dialog.findChild<QComboBox *>();
    QVERIFY(lookIn);
    QCOMPARE(lookIn->accessibleName(), QStringLiteral("Look in"));
    QCOMPARE(lookIn->currentText(), QStringLiteral("Program's characters"));
    lookIn->setFocus();
    // Down in the closed combo box moves to the next place, and the dialog follows at once without
    // Return.
    QTest::keyClick(lookIn, Qt::Key_Down);
    QCOMPARE(dialog.folder(), QDir::cleanPath(path(QStringLiteral("mine"))));
    QCOMPARE(dialog.listedNames(), QStringList{"Joe.acs"});
    // A folder that is no place leaves the box without a choice.
    dialog.setFolder(path(QStringLiteral("chars/More")));
    QCOMPARE(lookIn->currentIndex(), -1);
}

QTEST_MAIN(TestCharacterFileDialog)
#include "tst_characterfiledialog.moc"
