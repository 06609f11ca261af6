// Every control of every window, driven through the accessibility actions a
// screen reader offers, must do what a mouse click on it does.
#include "quizprogramfolder.h"

#include "acs/acswriter.h"
#include "appearance/colortable.h"
#include "appearance/frmcfonts.h"
#include "appearance/frmwallpaper.h"
#include "character/loadcharacter.h"
#include "forms/accessibility.h"
#include "forms/controls.h"
#include "forms/fonts.h"
#include "forms/linklabel.h"
#include "forms/messagebox.h"
#include "forms/picklist.h"
#include "forms/picturebox.h"
#include "forms/programfolder.h"
#include "forms/shellopen.h"
#include "forms/windowregistry.h"
#include "jet/jet4writer.h"
#include "quiz/frmflash.h"
#include "shell/frmabout.h"
#include "shell/frmintro.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

namespace {


using quiztest::Password;
using quiztest::section;

// A text box's colours as "#text on #background".
QString coloursText(const QWidget *box)
{
    // QColor::name gives lowercase "#rrggbb", so black text on a white box reads "#000000 on
    // #ffffff", the form the expected effects are written in.
    return box->palette().color(QPalette::Text).name() + QStringLiteral(" on ")
           + box->palette().color(QPalette::Base).name();
}

// A swatch of the colour palette is named "Picture2/<colour>".
std::optional<int> swatchNamed(const QString &name)
{
    // Takes the part after the first slash. A name without a slash gives an empty colour, the loop
    // never runs, and plain control names are never taken for swatches.
    const QString colour = name.section(QLatin1Char('/'), 1);
    for (int i = 0; !colour.isEmpty() && i < CFonts::ColorCount; ++i) {
        // name(i) yields an optional, as snapshot's value_or shows; it equals the colour only when
        // the index has that name.
        if (CFonts::ColorTable.name(i) == colour)
            return i;
    }
    return std::nullopt;
}

QString fontText(const QFont &font)
{
    // Point size, then " bold" and " italic" when set. For example, 14.25 bold gives "14.25 bold",
    // and a plain 12 gives "12".
    return QStringLiteral("%1%2%3").arg(font.pointSizeF())
        .arg(font.bold() ? QStringLiteral(" bold") : QString())
        .arg(font.italic() ? QStringLiteral(" italic") : QString());
}

// The interface of a control: a widget by its object name, or a menu item
// (which has no widget of its own) by its caption.
QAccessibleInterface *findByName(QAccessibleInterface *root, QAccessible::Role role, const QString &name,
                                 int depth = 0)
{
    // The walk stops six levels below the starting interface, so a control nested deeper than that
    // is not found.
    if (!root || depth > 6)
        return nullptr;
    // Depth-first with the parent before its children, and the first match wins. When names
    // repeat, the earliest in tree order is returned.
    if (root->role() == role && root->text(QAccessible::Name) == name)
        return root;
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface *found = findByName(root->child(i), role, name, depth + 1))
            return found;
    }
    return nullptr;
}

// A push button pressed through the accessibility bus shows itself down for
// a moment and clicks when it comes up.
bool anyButtonDown()
{
    // Every button of every top-level window is checked, because the pressed one may belong to a
    // window the act opened.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (button->isDown())
                return true;
        }
    }
    return false;
}

// Brings a window to the front with the keyboard focus, as a user's click would.
bool activate(QWidget *window)
{
    // Activation is requested only once the window is exposed. qWaitForWindowActive then waits for
    // it to take effect and returns false if it never does within its timeout.
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

} // namespace

// Each data-driven test builds windows from a named setup, acts on one control, and compares the
// change in a text snapshot of the program with an expected list of "key=value" lines. The hooks
// installed in initTestCase record addresses and character requests and count dialogs and messages
// instead of showing or opening anything, so every act leaves traces the snapshot can read.
class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rolesNamesAndActions_data();
    void rolesNamesAndActions();
    void paletteListsEverySwatch();
    void actionDoesWhatTheMouseDoes_data();
    void actionDoesWhatTheMouseDoes();
    void keyboard_data();
    void keyboard();
    void tabPassesTheDisplayBoxes();
    void labelsActOnTheLeftButtonOnly_data();
    void labelsActOnTheLeftButtonOnly();
    void jumpOnlyFromTheList_data();
    void jumpOnlyFromTheList();
    void focusMarkShows_data();
    void focusMarkShows();
    void messageBoxIsADialog();
    void typedLineReadsWhole();
    void tickSquareKeepsItsColours();
    void fontListHasPlainNames();
    void tileChooserTakesTheArrowKeys();
    void fontsWindowTabOrder();
    void newQuestionReachesTheScreenReader();

private:
    // Accessibility drives a control through its accessibility action interface. Mouse clicks it,
    // or triggers it when it is a menu action, and gives the reference effect to compare against.
    enum class Route { Accessibility, Mouse };

    void setUp(const QString &setup);
    bool perform(const QString &window, const QString &name, const QString &action, Route route);
    bool pressKey(const QString &window, const QString &name, const QString &key);
    QObject *control(const QString &window, const QString &name) const;
    QAccessibleInterface *interfaceOf(const QString &window, const QString &name) const;
    QMap<QString, QString> snapshot() const;
    QStringList effectOf(const QString &setup, const std::function<bool()> &act);
    void closeEverything();
    // The font list follows the fonts installed: "{first font}" and
    // "{second font}" stand for its first two entries.
    static QStringList withFontNames(QStringList effect);

    // Holds the generated database and program files for the whole run. The program folder
    // override points the windows here.
    QTemporaryDir m_folder;
    // The character file written in initTestCase, which setUp queues as the answer to the quiz
    // window's file dialog.
    QString m_characterPath;
    // Answers the file dialog hook hands out front first. An empty queue, or a nullopt entry,
    // makes the dialog return nothing, as a cancel would.
    std::deque<std::optional<QString>> m_dialogAnswers;
    // Counts and logs filled by the hooks. effectOf resets them before each act, so a value such
    // as "dialogs=1" means one dialog during the act itself.
    int m_dialogs = 0;
    int m_messages = 0;
    QStringList m_addresses;
    QStringList m_requests;
};

void TestAccessibility::initTestCase()
{
    QVERIFY(m_folder.isValid());
    const QDir folder(m_folder.path());
    // The quiz texts the rows expect, such as "FlashA question 2" or "Section (B)", come from the
    // four sections written here under the test password.
    const jet::Status written = jet::writeJet4Database(
        folder.filePath(QStringLiteral("Vantreldemo.mdb")),
        {section(QStringLiteral("FlashA"), 40), section(QStringLiteral("FlashB"), 3),
         section(QStringLiteral("FlashC"), 2), section(QStringLiteral("FlashD"), 2)},
        QString::fromLatin1(Password));
    QVERIFY2(written, qPrintable(written.errorMessage()));
    // The returned character path is required by every quiz setup. An empty path means the quiz
    // window could never be given a character.
    m_characterPath = quiztest::writeProgramFiles(folder, Password, 100);
    QVERIFY(!m_characterPath.isEmpty());

    // Each hook below replaces a real side effect, namely the program folder, message boxes,
    // opening addresses, the file dialog and character requests, with something the snapshot can
    // count.
    forms::setProgramFolderOverride(m_folder.path());
    forms::setMessageBoxHandler([this](const QString &) { ++m_messages; });
    forms::setAddressOpener([this](const QString &address) { m_addresses << address; });
    // Every call counts as a dialog whether or not an answer is queued. The answer is taken from
    // the front of the queue and removed, so the queue is used up in order.
    character::setFileDialog([this](QWidget *, const QString &, const QString &) {
        ++m_dialogs;
        std::optional<QString> answer;
        if (!m_dialogAnswers.empty()) {
            answer = m_dialogAnswers.front();
            m_dialogAnswers.pop_front();
        }
        return answer;
    });
    // Requests are logged as "request" or "request:argument", for example "Show" or "Speak:FlashA
    // question 1", which is exactly how the expected rows spell them.
    character::setRequestLog([this](const QString &request, const QString &argument) {
        m_requests << (argument.isEmpty() ? request : request + QLatin1Char(':') + argument);
    });
    // Registered once for the run: setUp, control and snapshot reach the windows only through this
    // registry.
    auto &registry = forms::WindowRegistry::instance();
    registry.registerWindow<frmIntro>();
    registry.registerWindow<FrmAbout>();
    registry.registerWindow<frmFlash>();
    registry.registerWindow<frmCFonts>();
    registry.registerWindow<frmWallpaper>();
}

void TestAccessibility::init()
{
    // Answers left queued by a row that failed early would otherwise feed the next row's file
    // dialog.
    m_dialogAnswers.clear();
}

void TestAccessibility::cleanup()
{
    closeEverything();
}

void TestAccessibility::closeEverything()
{
    // unloadAll closes the registered windows. Sending the posted DeferredDelete events destroys
    // objects scheduled with deleteLater right away, so no widget of one row lingers into the
    // next.
    forms::WindowRegistry::instance().unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The windows a row starts from.
void TestAccessibility::setUp(const QString &setup)
{
    auto &registry = forms::WindowRegistry::instance();
    if (setup == QLatin1String("intro")) {
        registry.show<frmIntro>();
        // "&Yes" opens the quiz window, whose start asks for a character.
        m_dialogAnswers.push_back(m_characterPath);
        return;
    }
    if (setup == QLatin1String("about")) {
        registry.show<FrmAbout>();
        return;
    }
    // Every other setup opens the quiz window, whose start takes the queued character path through
    // the dialog hook.
    m_dialogAnswers.push_back(m_characterPath);
    frmFlash *quiz = registry.show<frmFlash>();
    QVERIFY(quiz);
    // "section" enters the first section with Command1. "second" then also steps to question 2
    // with Picture3, so that Previous has a question to go back to.
    if (setup == QLatin1String("section") || setup == QLatin1String("second"))
        QTest::mouseClick(quiz->Command1, Qt::LeftButton);
    if (setup == QLatin1String("second"))
        QTest::mouseClick(quiz->Picture3, Qt::LeftButton);
    // The fonts and wallpaper windows open over the quiz window. This is why their expected
    // windows lists still hold frmFlash after they close.
    if (setup == QLatin1String("fonts"))
        registry.show<frmCFonts>();
    if (setup == QLatin1String("wallpaper"))
        registry.show<frmWallpaper>();
    // "Select Agent" cancels its dialog.
    m_dialogAnswers.clear();
}

QObject *TestAccessibility::control(const QString &window, const QString &name) const
{
    forms::Form *form = forms::WindowRegistry::instance().find(window);
    if (!form)
        return nullptr;
    // An empty name, or the window's own object name, stands for the window itself. This is how a
    // row like "frmIntro frmIntro" checks the window's role.
    if (form->objectName() == name || name.isEmpty())
        return form;
    // Only the part before a slash names the object: "Picture2/Snow" finds the palette Picture2,
    // and the swatch within it is resolved by interfaceOf.
    return form->findChild<QObject *>(name.section(QLatin1Char('/'), 0, 0));
}

QAccessibleInterface *TestAccessibility::interfaceOf(const QString &window, const QString &name) const
{
    QObject *object = control(window, name);
    // A menu action has no interface of its own. It is searched for from the window's interface as
    // a menu item, by its caption with the access-key marker removed.
    if (auto *action = qobject_cast<QAction *>(object)) {
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(control(window, QString()));
        return findByName(root, QAccessible::MenuItem, forms::captionWithoutAccessKey(action->text()));
    }
    // A list stands for its second item (index 1), the same item the Mouse route clicks, so both
    // routes act on one entry.
    if (auto *list = qobject_cast<QListWidget *>(object)) {
        QAccessibleInterface *listInterface = QAccessible::queryAccessibleInterface(list);
        return findByName(listInterface, QAccessible::ListItem, list->item(1)->text());
    }
    // For a "Picture2/colour" name, the swatch is looked up among the palette's list items by the
    // colour after the slash.
    if (object && name.contains(QLatin1Char('/'))) {
        QAccessibleInterface *palette = QAccessible::queryAccessibleInterface(object);
        return findByName(palette, QAccessible::ListItem, name.section(QLatin1Char('/'), 1));
    }
    return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
}

// What the user can see or hear of the program at one moment.
QMap<QString, QString> TestAccessibility::snapshot() const
{
    // Everything is kept as text, so two snapshots compare key by key and an unchanged key drops
    // out of effectOf's list.
    QMap<QString, QString> state;
    const auto &registry = forms::WindowRegistry::instance();
    QStringList windows;
    // Loaded windows are listed in this fixed order, not the order they opened in, so a value such
    // as "frmFlash,frmCFonts" does not depend on timing.
    for (const char *name : {"frmIntro", "frmFlash", "FrmAbout", "frmCFonts", "frmWallpaper"}) {
        if (registry.isLoaded(QLatin1String(name)))
            windows << QLatin1String(name);
    }
    state[QStringLiteral("windows")] = windows.join(QLatin1Char(','));
    // These keys exist only while the quiz window is loaded. effectOf walks only the later
    // snapshot's keys, so closing the window shows up as "windows=" alone, not as emptied keys.
    if (auto *quiz = registry.find<frmFlash>()) {
        state[QStringLiteral("section")] = quiz->Text5->text();
        state[QStringLiteral("question")] = quiz->Text1->toPlainText();
        // The answer counts as shown only while its box is visible. The text itself is not
        // compared, so an answer hidden with stale text still reads "hidden".
        state[QStringLiteral("answer")] = quiz->Text2->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden");
        state[QStringLiteral("Check1")] = quiz->Check1->isChecked() ? QStringLiteral("ticked") : QString();
        state[QStringLiteral("Check2")] = quiz->Check2->isChecked() ? QStringLiteral("ticked") : QString();
        state[QStringLiteral("Check3")] = quiz->Check3->isChecked() ? QStringLiteral("ticked") : QString();
        // The second option checked means the character is hidden; anything else reads "Show".
        state[QStringLiteral("character")] = quiz->Option1[1]->isChecked() ? QStringLiteral("Hide") : QStringLiteral("Show");
        state[QStringLiteral("timer")] = quiz->Timer1->isActive() ? QStringLiteral("running") : QStringLiteral("stopped");
        state[QStringLiteral("quiz font")] = fontText(quiz->Text1->font());
        state[QStringLiteral("quiz colours")] = coloursText(quiz->Text1);
        const QImage &tile = quiz->Picture4->picture();
        // The tile is sampled at the single pixel (50, 50): the red tile 3 of the test's folder
        // reads "#fe0000". No picture gives an empty value.
        state[QStringLiteral("tile")] = tile.isNull() ? QString() : QColor(tile.pixel(50, 50)).name();
    }
    if (auto *fonts = registry.find<frmCFonts>()) {
        state[QStringLiteral("status")] = fonts->Text1->text();
        state[QStringLiteral("sample")] = fontText(fonts->Text5->font());
        state[QStringLiteral("sample text")] = fonts->Text5->toPlainText();
        state[QStringLiteral("colour choice")] = fonts->Option1[1]->isChecked() ? QStringLiteral("Forecolor")
                                                                                 : QStringLiteral("Backcolor");
        state[QStringLiteral("sample colours")] = coloursText(fonts->Text5);
        // A current swatch without a name in the colour table gives an empty value.
        state[QStringLiteral("swatch")] = CFonts::ColorTable.name(fonts->currentSwatch()).value_or(QString());
    }
    // Logs are joined with "|" in the order they arrived; the counters are written as plain
    // numbers.
    state[QStringLiteral("requests")] = m_requests.join(QLatin1Char('|'));
    state[QStringLiteral("addresses")] = m_addresses.join(QLatin1Char('|'));
    state[QStringLiteral("dialogs")] = QString::number(m_dialogs);
    state[QStringLiteral("messages")] = QString::number(m_messages);
    return state;
}

QStringList TestAccessibility::withFontNames(QStringList effect)
{
    // The placeholders take the first two names of the sorted screen fonts. Rows that expect
    // "sample text={first font}" or "{second font}" are written against that order.
    const QStringList families = forms::screenFontFamilies();
    QStringList sorted = families;
    sorted.sort();
    for (QString &line : effect) {
        // With fewer than two fonts the placeholders are left in place, so any row using them
        // cannot match.
        if (sorted.size() > 1) {
            line.replace(QLatin1String("{first font}"), sorted.at(0));
            line.replace(QLatin1String("{second font}"), sorted.at(1));
        }
    }
    return effect;
}

// The change one act makes, from the windows of setup: "key=new value"
// for every part of the snapshot that changed.
QStringList TestAccessibility::effectOf(const QString &setup, const std::function<bool()> &act)
{
    // Each route starts from freshly built windows, so the accessibility run and the mouse run of
    // one row cannot see each other's changes.
    closeEverything();
    setUp(setup);
    // Events the setup queued are handled before the counters and logs are cleared, so their
    // effects land in the baseline rather than in the act's result.
    QCoreApplication::processEvents();
    m_requests.clear();
    m_addresses.clear();
    m_dialogs = 0;
    m_messages = 0;
    const QMap<QString, QString> before = snapshot();

    // A false return means the act has already recorded a failure; the empty list it returns is
    // never compared.
    if (!act())
        return {};
    // A pushed button's click comes a moment later, as on screen.
    if (!QTest::qWaitFor([] { return !anyButtonDown(); }, 2000)) {
        // A button still held down after two seconds would never deliver its click, so comparing
        // the effects would mean nothing.
        QTest::qFail("a button stays down", __FILE__, __LINE__);
        return {};
    }
    // The click's own consequences, including windows it scheduled for deletion, settle before the
    // second snapshot is taken.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QMap<QString, QString> after = snapshot();
    QStringList effect;
    // Walks the later snapshot in QMap's key order, so effects come out sorted by key. This is the
    // order the expected rows are written in, for example "answer=…", then "character=…", then
    // "dialogs=…".
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.value(it.key()) != it.value())
            effect << it.key() + QLatin1Char('=') + it.value();
    }
    return effect;
}

bool TestAccessibility::perform(const QString &window, const QString &name, const QString &action, Route route)
{
    QObject *object = control(window, name);
    if (!object) {
        QTest::qFail(qPrintable(QStringLiteral("no control %1 in %2").arg(name, window)), __FILE__, __LINE__);
        return false;
    }
    // The action must appear among the interface's action names. Otherwise the row fails here,
    // instead of doing nothing and then comparing two empty effects.
    if (route == Route::Accessibility) {
        QAccessibleInterface *iface = interfaceOf(window, name);
        QAccessibleActionInterface *actions = iface ? iface->actionInterface() : nullptr;
        if (!actions || !actions->actionNames().contains(action)) {
            QTest::qFail(qPrintable(QStringLiteral("%1 offers no %2").arg(name, action)), __FILE__, __LINE__);
            return false;
        }
        actions->doAction(action);
    } else if (auto *menuItem = qobject_cast<QAction *>(object)) {
        // A menu item has no widget of its own to click.
        menuItem->trigger();
    } else if (auto *list = qobject_cast<QListWidget *>(object)) {
        // Clicks the centre of item 1, the same item interfaceOf picks for the accessibility
        // route.
        const QRect item = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    } else if (const std::optional<int> swatch = swatchNamed(name)) {
        // A swatch is clicked at the centre of its cell, placed as frmCFonts::swatchRect lays out
        // the palette.
        QTest::mouseClick(static_cast<QWidget *>(object), Qt::LeftButton, {},
                          frmCFonts::swatchRect(*swatch).center());
    } else {
        auto *widget = static_cast<QWidget *>(object);
        // Check boxes and option buttons are clicked on their tick square.
        const bool indicator = qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget);
        // Check boxes and options are clicked 6 pixels from the left edge at half their height,
        // for example (6, 10) on a 20-pixel-high box. Every other widget is clicked at its centre.
        const QPoint at = indicator ? QPoint(6, widget->height() / 2) : widget->rect().center();
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    }
    return true;
}

// A key pressed on the control that has the focus: the named one, or with
// no name the one the window gave the focus to when it opened.
bool TestAccessibility::pressKey(const QString &window, const QString &name, const QString &key)
{
    forms::Form *form = forms::WindowRegistry::instance().find(window);
    if (!form) {
        QTest::qFail(qPrintable(QStringLiteral("no window %1").arg(window)), __FILE__, __LINE__);
        return false;
    }
    // Key clicks are meant for the focused control of the active window, so the window is brought
    // forward as a user would do before typing.
    if (!activate(form)) {
        QTest::qFail("the window does not become active", __FILE__, __LINE__);
        return false;
    }
    // With a name, that control takes the focus as if reached by Tab. With none, the focus stays
    // where the window put it on opening, which is what the "(first focus)" rows test.
    if (!name.isEmpty()) {
        auto *widget = qobject_cast<QWidget *>(control(window, name));
        if (!widget) {
            QTest::qFail(qPrintable(QStringLiteral("no control %1").arg(name)), __FILE__, __LINE__);
            return false;
        }
        widget->setFocus(Qt::TabFocusReason);
    }
    QWidget *focused = QApplication::focusWidget();
    // The focus must lie inside this window; otherwise the key would act on another window and the
    // row would test the wrong thing.
    if (!focused || focused->window() != form) {
        QTest::qFail("no control of the window has the focus", __FILE__, __LINE__);
        return false;
    }
    // The key text is parsed as a key sequence, and only its first key is pressed, with its
    // modifiers: "Return" gives Key_Return and "Up" gives Key_Up.
    const QKeySequence sequence(key);
    QTest::keyClick(focused, Qt::Key(sequence[0].key()), sequence[0].keyboardModifiers());
    return true;
}

void TestAccessibility::rolesNamesAndActions_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QStringList>("actions");

    // The accessible name expected of the intro, about and fonts windows.
    const QString caption = QStringLiteral("Internet - https://www.parlenta.example/");
    const QString press = QAccessibleActionInterface::pressAction();
    const QString toggle = QAccessibleActionInterface::toggleAction();
    const QString focus = QAccessibleActionInterface::setFocusAction();
    // The order matters, because actionNames is compared as an ordered list. A button offers press
    // then set-focus; a check box or option puts toggle before both.
    const QStringList pressable{press, focus};
    const QStringList checkable{toggle, press, focus};
    const auto row = [](const char *setup, const char *window, const char *name, QAccessible::Role role,
                        const QString &accessibleName, const QStringList &actions) {
        // Rows are named "window control", for example "frmFlash Picture3", so a name repeated in
        // two windows still gives distinct rows.
        QTest::addRow("%s %s", window, name) << QString::fromLatin1(setup) << QString::fromLatin1(window)
                                             << QString::fromLatin1(name) << int(role) << accessibleName
                                             << actions;
    };
    // A window's own row uses its object name as the control name, which control() maps to the
    // form itself.
    row("intro", "frmIntro", "frmIntro", QAccessible::Window, caption, {});
    row("about", "FrmAbout", "FrmAbout", QAccessible::Dialog, caption, {});
    row("fonts", "frmCFonts", "frmCFonts", QAccessible::Window, caption, {});
    row("wallpaper", "frmWallpaper", "frmWallpaper", QAccessible::Window,
        QStringLiteral("Wallpaper settings  https://www.parlenta.example/"), {});
    row("section", "frmFlash", "Picture1", QAccessible::Button, QStringLiteral("Previous"), pressable);
    row("section", "frmFlash", "Picture2", QAccessible::Button, QStringLiteral("Show Answer"), pressable);
    row("section", "frmFlash", "Picture3", QAccessible::Button, QStringLiteral("Next"), pressable);
    row("section", "frmFlash", "Picture5", QAccessible::Button, QStringLiteral("Exit"), pressable);
    row("section", "frmFlash", "Check1", QAccessible::CheckBox, QStringLiteral("Show Balloon"), checkable);
    row("section", "frmFlash", "Check2", QAccessible::CheckBox, QStringLiteral("Show Answers"), checkable);
    row("section", "frmFlash", "Check3", QAccessible::CheckBox, QStringLiteral("Auto Next - 30 sec"), checkable);
    row("section", "frmFlash", "Option1(0)", QAccessible::RadioButton, QStringLiteral("Show Character"), checkable);
    row("section", "frmFlash", "Option1(1)", QAccessible::RadioButton, QStringLiteral("Hide Character"), checkable);
    row("fonts", "frmCFonts", "Option1(1)", QAccessible::RadioButton, QStringLiteral("Forecolor"), checkable);
    // The palette itself offers no actions; its swatches, listed below, offer press and set-focus.
    row("fonts", "frmCFonts", "Picture2", QAccessible::List, QStringLiteral("Colour palette"), {});
    row("fonts", "frmCFonts", "Picture2/Snow", QAccessible::ListItem, QStringLiteral("Snow"), pressable);
    row("fonts", "frmCFonts", "Picture2/LightGreen", QAccessible::ListItem, QStringLiteral("LightGreen"), pressable);
    row("wallpaper", "frmWallpaper", "Picture12", QAccessible::Button, QStringLiteral("Tile 12"), pressable);
    // Links offer a "Jump" action between press and set-focus.
    const QStringList link{press, QStringLiteral("Jump"), focus};
    for (const char *label : {"Label3", "Label4", "Label8", "Label6", "Label9"}) {
        // No name is expected for links: the test compares a link's name and value with the
        // label's own text and address instead.
        row("about", "FrmAbout", label, QAccessible::Link, QString(), link);
    }
}

void TestAccessibility::rolesNamesAndActions()
{
    QFETCH(QString, setup);
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, accessibleName);
    QFETCH(QStringList, actions);

    // No effectOf here: the windows are opened directly and closed again by cleanup after the row.
    setUp(setup);
    QAccessibleInterface *iface = interfaceOf(window, name);
    QVERIFY(iface);
    QCOMPARE(int(iface->role()), role);
    // A link's name must be its visible text, and its value the address it opens.
    if (auto *link = qobject_cast<forms::LinkLabel *>(iface->object())) {
        QCOMPARE(iface->text(QAccessible::Name), link->text());
        QCOMPARE(iface->text(QAccessible::Value), link->address());
    } else {
        QCOMPARE(iface->text(QAccessible::Name), accessibleName);
    }
    // An empty list means the actions are not checked for that row, not that the control offers
    // none.
    if (!actions.isEmpty()) {
        QVERIFY(iface->actionInterface());
        QCOMPARE(iface->actionInterface()->actionNames(), actions);
    }
}

// The palette's items are its 455 swatches in the grid's order, each with
// its colour's text and its place on screen, and the one the keyboard stands
// on has the focus.
void TestAccessibility::paletteListsEverySwatch()
{
    setUp(QStringLiteral("fonts"));
    auto *fonts = forms::WindowRegistry::instance().find<frmCFonts>();
    // The window is activated because the focus checks below need it to be the active window.
    QVERIFY(activate(fonts));
    QAccessibleInterface *palette = QAccessible::queryAccessibleInterface(fonts->Picture2);
    QVERIFY(palette);
    QCOMPARE(palette->childCount(), CFonts::ColorCount);
    // Index 26 of the grid holds Black, which gives known name and description texts to check.
    QAccessibleInterface *black = palette->child(26);
    QVERIFY(black);
    QCOMPARE(black->text(QAccessible::Name), QStringLiteral("Black"));
    QCOMPARE(black->text(QAccessible::Description), QStringLiteral("#000000"));
    QCOMPARE(black->parent(), palette);
    QCOMPARE(palette->indexOfChild(black), 26);
    // Asking twice must return the same interface object; the parent and index checks rely on that
    // identity.
    QCOMPARE(palette->child(26), black); // the same item every time
    const QRect onScreen = black->rect();
    // The item's rectangle is its cell mapped to screen coordinates, and childAt at its centre
    // must find the same item again.
    QCOMPARE(onScreen.topLeft(), fonts->Picture2->mapToGlobal(frmCFonts::swatchRect(26).topLeft()));
    QCOMPARE(palette->childAt(onScreen.center().x(), onScreen.center().y()), black);
    QVERIFY(!black->state().offscreen);
    QVERIFY(palette->child(454)->state().offscreen); // row 50, below the viewport

    // Before anything takes the focus, no swatch reports it.
    QVERIFY(!palette->focusChild());
    // Setting the focus through the item moves both the widget focus and the current swatch to 26,
    // so the item and the keyboard mark agree.
    black->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    QVERIFY(fonts->Picture2->hasFocus());
    QCOMPARE(fonts->currentSwatch(), 26);
    QCOMPARE(palette->focusChild(), black);
    QVERIFY(black->state().focused);
    // Right moves the mark to 27; the focused child follows it, and black loses its focused state.
    QTest::keyClick(fonts->Picture2, Qt::Key_Right);
    QCOMPARE(palette->focusChild(), palette->child(27));
    QVERIFY(!black->state().focused);
}

void TestAccessibility::actionDoesWhatTheMouseDoes_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("effect");

    const QString press = QAccessibleActionInterface::pressAction();
    const QString toggle = QAccessibleActionInterface::toggleAction();
    // The intro's greeting as the Speak request logs it when the quiz window opens.
    const QString welcome = QStringLiteral("Speak:Welcome to the Parlenta for Lumacore 1.8 Vantrel Certified "
                                           "Administration, Please select a Section to start.");
    const auto row = [](const char *setup, const char *window, const char *name, const QString &action,
                        const QStringList &effect) {
        // Rows are named "window control action", so the toggle and press rows of one control stay
        // apart.
        QTest::addRow("%s %s %s", window, name, qPrintable(action))
            << QString::fromLatin1(setup) << QString::fromLatin1(window) << QString::fromLatin1(name) << action
            << effect;
    };

    // The terms window.
    row("intro", "frmIntro", "Command1", press,
        {"answer=hidden", "character=Show", "dialogs=1", "question=FlashA question 1", "quiz colours=#000000 on #ffffff",
         "quiz font=14.25", "requests=Show|" + welcome, "tile=#008083", "timer=stopped", "windows=frmFlash"});
    // Command2 closes the intro without opening anything, so no window is left.
    row("intro", "frmIntro", "Command2", press, {"windows="});
    row("intro", "frmIntro", "Command3", press, {"windows=frmIntro,FrmAbout"});

    // The quiz window.
    row("quiz", "frmFlash", "Command1", press,
        {"requests=Speak:Section (A)|Speak:FlashA question 1", "section=Section A"});
    // Each section button speaks the section's title and then its first question.
    row("quiz", "frmFlash", "Command6", press,
        {"question=FlashB question 1", "requests=Speak:Section (B)|Speak:FlashB question 1", "section=Section B"});
    row("quiz", "frmFlash", "Command4", press,
        {"question=FlashC question 1", "requests=Speak:Section (C)|Speak:FlashC question 1", "section=Section C"});
    row("quiz", "frmFlash", "Command7", press,
        {"question=FlashD question 1", "requests=Speak:Section (D)|Speak:FlashD question 1", "section=Section D"});
    row("second", "frmFlash", "Picture1", press, {"question=FlashA question 1", "requests=Speak:FlashA question 1"});
    row("section", "frmFlash", "Picture2", press, {"answer=shown", "requests=Speak:FlashA answer 1"});
    row("section", "frmFlash", "Picture3", press, {"question=FlashA question 2", "requests=Speak:FlashA question 2"});
    row("section", "frmFlash", "Picture5", press, {"windows="});
    // Ticking "Show Balloon" logs one Balloon request with the argument shown.
    row("section", "frmFlash", "Check1", toggle, {"Check1=ticked", "requests=Balloon:21c000f"});
    row("section", "frmFlash", "Check1", press, {"Check1=ticked", "requests=Balloon:21c000f"});
    row("section", "frmFlash", "Check2", toggle, {"Check2=ticked", "answer=shown", "requests=Speak:FlashA answer 1"});
    row("section", "frmFlash", "Check2", press, {"Check2=ticked", "answer=shown", "requests=Speak:FlashA answer 1"});
    row("section", "frmFlash", "Check3", toggle, {"Check3=ticked", "timer=running"});
    row("section", "frmFlash", "Check3", press, {"Check3=ticked", "timer=running"});
    row("section", "frmFlash", "Option1(1)", toggle, {"character=Hide", "requests=Hide"});
    row("section", "frmFlash", "Option1(1)", press, {"character=Hide", "requests=Hide"});
    // Option1(0) is already selected, so "character" stays Show and only the Show request appears.
    row("section", "frmFlash", "Option1(0)", toggle, {"requests=Show"});
    // Command3 only opens the file dialog. setUp cleared the queued answers, so the dialog returns
    // nothing and only its count changes.
    row("section", "frmFlash", "Command3", press, {"dialogs=1"});
    // Opening the fonts window shows its starting state: sample size 12, background colour chosen,
    // swatch Snow, and the first font's name as the sample text.
    row("section", "frmFlash", "Command5", press,
        {"colour choice=Backcolor", "sample=12", "sample colours=#000000 on #ffdead", "sample text={first font}",
         "status=FontSize = 8.25", "swatch=Snow", "windows=frmFlash,frmCFonts"});
    row("section", "frmFlash", "Command9", press, {"windows=frmFlash,frmWallpaper"});
    row("section", "frmFlash", "VantrelBrainDumps", press, {"addresses=https://www.parlenta.example/search"});
    row("section", "frmFlash", "VantrelBook", press, {"addresses=https://www.parlenta.example/books"});
    row("section", "frmFlash", "About", press, {"windows=frmFlash,FrmAbout"});

    // The About window.
    row("about", "FrmAbout", "Label3", press, {"addresses=https://www.parlenta.example/"});
    // Jump must do exactly what press does on a link.
    row("about", "FrmAbout", "Label3", QStringLiteral("Jump"), {"addresses=https://www.parlenta.example/"});
    row("about", "FrmAbout", "Label4", press, {"addresses=mailto:feedback@parlenta.example"});
    row("about", "FrmAbout", "Label8", press,
        {"addresses=http://www.microsoft.com/msagent/downloads/user.aspx"});
    row("about", "FrmAbout", "Label6", press, {"addresses=https://tmafe.com/msagent"});
    row("about", "FrmAbout", "Label9", QStringLiteral("Jump"), {"addresses=https://agentpedia.tmafe.com/"});
    row("about", "FrmAbout", "Command1", press, {"windows="});

    // The fonts and colours window.
    row("fonts", "frmCFonts", "cmdAction(0)", press,
        {"quiz font=14.25 bold", "sample=12 bold", "status=FontSize = 12 Bold"});
    // Bigger and smaller move the sample and the quiz font by different steps: the sample goes 12
    // to 14 or 10, the quiz font 14.25 to 17.25 or 12.25.
    row("fonts", "frmCFonts", "cmdAction(1)", press, {"quiz font=17.25", "sample=14", "status=FontSize = 14"});
    row("fonts", "frmCFonts", "cmdAction(2)", press, {"quiz font=12.25", "sample=10", "status=FontSize = 10"});
    // Italic changes the fonts but not the status line, unlike bold.
    row("fonts", "frmCFonts", "cmdAction(3)", press, {"quiz font=14.25 italic", "sample=12 italic"});
    row("fonts", "frmCFonts", "Option1(1)", toggle, {"colour choice=Forecolor"});
    row("fonts", "frmCFonts", "List1", toggle, {"sample text={second font}"});
    // A swatch sets the background colour of both the sample and the quiz box, because the
    // background option is the one selected when the window opens.
    row("fonts", "frmCFonts", "Picture2/Purple", press,
        {"quiz colours=#000000 on #a020f0", "sample colours=#000000 on #a020f0", "swatch=Purple"});
    row("fonts", "frmCFonts", "Picture2/LightGreen", press,
        {"quiz colours=#000000 on #90ee90", "sample colours=#000000 on #90ee90", "swatch=LightGreen"});
    row("fonts", "frmCFonts", "Command1", press, {"windows=frmFlash"});

    // The tile chooser: tile 3 of the test's Tiles folder is red.
    row("wallpaper", "frmWallpaper", "Picture3", press, {"tile=#fe0000"});
    row("wallpaper", "frmWallpaper", "Command1", press, {"windows=frmFlash"});
}

void TestAccessibility::actionDoesWhatTheMouseDoes()
{
    QFETCH(QString, setup);
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(QString, action);
    QFETCH(QStringList, effect);

    // Each route starts from a fresh setup, and the test stops at the first failure, so a broken
    // action is not compared against the mouse.
    const QStringList byAccessibility
        = effectOf(setup, [&] { return perform(window, name, action, Route::Accessibility); });
    if (QTest::currentTestFailed())
        return;
    const QStringList byMouse = effectOf(setup, [&] { return perform(window, name, action, Route::Mouse); });
    if (QTest::currentTestFailed())
        return;
    // The two routes are compared with each other first, then the accessibility effect with the
    // expected one, after the font placeholders are filled.
    QCOMPARE(byAccessibility, byMouse);
    QCOMPARE(byAccessibility, withFontNames(effect));
}

void TestAccessibility::keyboard_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("name"); // empty: where the focus is when the window opens
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("effect");

    const auto row = [](const char *setup, const char *window, const char *name, const char *key,
                        const QStringList &effect) {
        // Rows without a control are named "(first focus)".
        QTest::addRow("%s %s %s", window, *name ? name : "(first focus)", key)
            << QString::fromLatin1(setup) << QString::fromLatin1(window) << QString::fromLatin1(name)
            << QString::fromLatin1(key) << effect;
    };
    row("intro", "frmIntro", "Command2", "Return", {"windows="});
    row("intro", "frmIntro", "Command3", "Return", {"windows=frmIntro,FrmAbout"});
    // Enter on the keypad must act as Return does.
    row("intro", "frmIntro", "Command3", "Enter", {"windows=frmIntro,FrmAbout"});
    row("quiz", "frmFlash", "Command4", "Return",
        {"question=FlashC question 1", "requests=Speak:Section (C)|Speak:FlashC question 1", "section=Section C"});
    row("section", "frmFlash", "Picture3", "Return", {"question=FlashA question 2", "requests=Speak:FlashA question 2"});
    row("section", "frmFlash", "Picture2", "Space", {"answer=shown", "requests=Speak:FlashA answer 1"});
    row("section", "frmFlash", "Check2", "Space", {"Check2=ticked", "answer=shown", "requests=Speak:FlashA answer 1"});
    row("section", "frmFlash", "Check3", "Space", {"Check3=ticked", "timer=running"});
    row("section", "frmFlash", "Command9", "Return", {"windows=frmFlash,frmWallpaper"});
    // The show and hide options are one group: the arrow keys switch it.
    row("section", "frmFlash", "Option1(0)", "Up", {"character=Hide", "requests=Hide"});
    // Return and Escape close the About window from wherever it puts the focus on opening.
    row("about", "FrmAbout", "", "Return", {"windows="});
    row("about", "FrmAbout", "", "Escape", {"windows="});
    row("about", "FrmAbout", "Label4", "Return", {"addresses=mailto:feedback@parlenta.example"});
    row("about", "FrmAbout", "Label6", "Space", {"addresses=https://tmafe.com/msagent"});
    row("fonts", "frmCFonts", "cmdAction(3)", "Return", {"quiz font=14.25 italic", "sample=12 italic"});
    row("fonts", "frmCFonts", "", "Escape", {"windows=frmFlash"});
    // The palette: the arrow keys move the marked swatch, Space and Enter
    // pick it as a click does.
    row("fonts", "frmCFonts", "Picture2", "Space", {"quiz colours=#000000 on #fffafa", "sample colours=#000000 on #fffafa"});
    row("fonts", "frmCFonts", "Picture2", "Return", {"quiz colours=#000000 on #fffafa", "sample colours=#000000 on #fffafa"});
    // From Snow, Right moves to the next swatch and Down to the one a row below. End goes to
    // LightGreen, and Left leaves the mark on Snow, so no key appears.
    row("fonts", "frmCFonts", "Picture2", "Right", {"swatch=GhostWhite"});
    row("fonts", "frmCFonts", "Picture2", "Down", {"swatch=BlanchedAlmond"});
    row("fonts", "frmCFonts", "Picture2", "End", {"swatch=LightGreen"});
    row("fonts", "frmCFonts", "Picture2", "Left", {});
    row("wallpaper", "frmWallpaper", "Picture3", "Return", {"tile=#fe0000"});
    row("wallpaper", "frmWallpaper", "", "Escape", {"windows=frmFlash"});
}

void TestAccessibility::keyboard()
{
    QFETCH(QString, setup);
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QStringList, effect);

    // Only one route here: the key's effect is compared directly with the expected list.
    const QStringList byKey = effectOf(setup, [&] { return pressKey(window, name, key); });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(byKey, withFontNames(effect));
}

// Tab visits every control that acts and the section and number boxes, and
// passes the title and the label that only show.
void TestAccessibility::tabPassesTheDisplayBoxes()
{
    setUp(QStringLiteral("section"));
    auto *quiz = forms::WindowRegistry::instance().find<frmFlash>();
    QVERIFY(activate(quiz));
    // Starting at Picture1 fixes where the circuit of Tab stops begins.
    quiz->Picture1->setFocus(Qt::TabFocusReason);
    QList<QWidget *> visited;
    // Tabs until the focus comes back to a widget already visited, meaning the chain has come
    // round once, with 40 presses as an upper bound.
    for (int i = 0; i < 40 && !visited.contains(QApplication::focusWidget()); ++i) {
        visited << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Text6 and Text4 only show text and must never take the focus.
    for (QWidget *display : std::initializer_list<QWidget *>{quiz->Text6, quiz->Text4})
        QVERIFY2(!visited.contains(display), qPrintable(display->objectName()));
    for (QWidget *acting : std::initializer_list<QWidget *>{
             quiz->Picture1, quiz->Picture2, quiz->Picture3, quiz->Picture5, quiz->Command1, quiz->Command7,
             quiz->Option1[0], quiz->Command3, quiz->Combo1, quiz->Check1, quiz->Check3, quiz->Text5,
             quiz->Text3, quiz->Text1})
        QVERIFY2(visited.contains(acting), qPrintable(acting->objectName()));
    // The two options are one stop: Tab lands on the selected one, and
    // Shift+Tab leaves the group in one step as well.
    QVERIFY(!visited.contains(quiz->Option1[1]));
    // The selected option counts once in the circuit, so the group is one stop.
    QCOMPARE(visited.count(quiz->Option1[0]), 1);
    quiz->Option1[0]->setFocus(Qt::TabFocusReason);
    // Shift+Tab from the group goes straight to Command7, the stop before it, without passing the
    // other option.
    QTest::keyClick(quiz->Option1[0], Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), quiz->Command7);
    // Selected by an arrow key, the other option becomes the group's stop.
    quiz->Option1[0]->setFocus(Qt::TabFocusReason);
    // Up selects the other option, which makes it the group's stop for the next Tab.
    QTest::keyClick(quiz->Option1[0], Qt::Key_Up);
    QVERIFY(quiz->Option1[1]->isChecked());
    quiz->Command7->setFocus(Qt::TabFocusReason);
    // Tab from Command7 now lands on Option1[1], and the next Tab leaves the group for Command3.
    QTest::keyClick(quiz->Command7, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), quiz->Option1[1]);
    QTest::keyClick(quiz->Option1[1], Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), quiz->Command3);
    // The boxes Tab passes are still read out.
    QAccessibleInterface *number = QAccessible::queryAccessibleInterface(quiz->Text3);
    QCOMPARE(number->text(QAccessible::Name), QStringLiteral("Question number"));
    // The number box's whole text is "1", its first question.
    QCOMPARE(number->textInterface()->text(0, number->textInterface()->characterCount()), QStringLiteral("1"));
    // Orca speaks a box's line as the text of its attribute runs joined:
    // one run covers the whole text. Reached by Tab, the box selects none
    // of it, so the reader does not read it as a selection.
    quiz->Text3->setText(QStringLiteral("120"));
    // The section box and the three-digit number box are each reached by Tab, which must select
    // none of their text.
    for (QLineEdit *box : {quiz->Text5, quiz->Text3}) {
        box->setFocus(Qt::TabFocusReason);
        QVERIFY2(!box->hasSelectedText(), qPrintable(box->objectName()));
        QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(box)->textInterface();
        const int count = text->characterCount();
        QCOMPARE(count, int(box->text().size()));
        // The start, the last character and the position one past the end must each report one run
        // covering the whole text.
        for (int offset : {0, count - 1, count}) {
            int start = -1;
            int end = -1;
            text->attributes(offset, &start, &end);
            QCOMPARE(text->text(start, end), box->text());
        }
        // Where the characters stand, for a reader's flat review.
        const QRect first = text->characterRect(0);
        const QRect last = text->characterRect(count - 1);
        const QRect onScreen(box->mapToGlobal(QPoint(0, 0)), box->size());
        QVERIFY2(onScreen.contains(first.center()) && onScreen.contains(last.center()), qPrintable(box->objectName()));
        QVERIFY(last.left() > first.left());
        QCOMPARE(text->offsetAtPoint(first.center()), 0);
        QCOMPARE(text->offsetAtPoint(last.center()), count - 1);
    }
}

void TestAccessibility::labelsActOnTheLeftButtonOnly_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("effect");

    // Label6 hides the character and Label7 shows it, but only on a left click; right and middle
    // clicks leave no trace.
    QTest::newRow("Hide, left") << "Label6" << int(Qt::LeftButton) << QStringList{"character=Hide", "requests=Hide"};
    QTest::newRow("Hide, right") << "Label6" << int(Qt::RightButton) << QStringList{};
    QTest::newRow("Hide, middle") << "Label6" << int(Qt::MiddleButton) << QStringList{};
    // The character is already shown, so a left click on Label7 logs only the Show request.
    QTest::newRow("Show, left") << "Label7" << int(Qt::LeftButton) << QStringList{"requests=Show"};
    QTest::newRow("Show, right") << "Label7" << int(Qt::RightButton) << QStringList{};
}

void TestAccessibility::labelsActOnTheLeftButtonOnly()
{
    QFETCH(QString, label);
    QFETCH(int, button);
    QFETCH(QStringList, effect);

    const QStringList clicked = effectOf(QStringLiteral("section"), [&] {
        auto *widget = qobject_cast<QWidget *>(control(QStringLiteral("frmFlash"), label));
        // Clicked at the label's centre with the row's button and no modifier.
        QTest::mouseClick(widget, Qt::MouseButton(button));
        return true;
    });
    QCOMPARE(clicked, effect);
}

void TestAccessibility::jumpOnlyFromTheList_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("effect");

    // Index 6 of the dropdown is question 7; every route that picks from the list must jump there.
    const QStringList toSeven{"question=FlashA question 7", "requests=Speak:FlashA question 7"};
    // Typing 7 and then leaving with Tab or Return must not jump; only a pick from the list does.
    QTest::newRow("7 typed, then Tab") << "type Tab" << QStringList{};
    QTest::newRow("7 typed, then Return") << "type Return" << QStringList{};
    // A selection by arrow key counts as a pick; the closed box steps from
    // no number to "1".
    QTest::newRow("arrow on the closed box")
        << "Down" << QStringList{"requests=Speak:FlashA question 1"};
    QTest::newRow("picked from the list with the keyboard") << "list" << toSeven;
    QTest::newRow("picked from the list with the mouse") << "mouse" << toSeven;
    QTest::newRow("list opened through the bus, picked with the keyboard") << "bus" << toSeven;
}

void TestAccessibility::jumpOnlyFromTheList()
{
    QFETCH(QString, how);
    QFETCH(QStringList, effect);

    const QStringList jumped = effectOf(QStringLiteral("section"), [&] {
        auto *quiz = forms::WindowRegistry::instance().find<frmFlash>();
        if (!activate(quiz))
            return false;
        QComboBox *box = quiz->Combo1;
        box->setFocus(Qt::TabFocusReason);
        // The "type" rows type 7, then leave the box with Tab or Return depending on how the row
        // name ends.
        if (how.startsWith(QLatin1String("type"))) {
            QTest::keyClick(box, Qt::Key_7);
            QTest::keyClick(box, how.endsWith(QLatin1String("Tab")) ? Qt::Key_Tab : Qt::Key_Return);
        } else if (how == QLatin1String("Down")) {
            QTest::keyClick(box, Qt::Key_Down);
        } else {
            // The "bus" row opens the dropdown through the accessibility show-menu action; the
            // others open it directly.
            if (how == QLatin1String("bus")) {
                QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
                iface->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
            } else {
                box->showPopup();
            }
            QAbstractItemView *list = box->view();
            // The dropdown is its own window, so it must be exposed before an item can be selected
            // or clicked.
            if (!QTest::qWaitForWindowExposed(list->window()))
                return false;
            // Selects row 6, question 7, the same item for the keyboard and mouse picks.
            list->setCurrentIndex(list->model()->index(6, 0));
            if (how == QLatin1String("mouse")) {
                const QRect item = list->visualRect(list->currentIndex());
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
            } else {
                QTest::keyClick(list, Qt::Key_Return);
            }
        }
        return true;
    });
    QCOMPARE(jumped.join(u'|'), effect.join(u'|'));
}

void TestAccessibility::focusMarkShows_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("name");

    QTest::newRow("word picture") << "section" << "frmFlash" << "Picture3";
    QTest::newRow("exit picture") << "section" << "frmFlash" << "Picture5";
    QTest::newRow("tile thumbnail") << "wallpaper" << "frmWallpaper" << "Picture1";
    QTest::newRow("link") << "about" << "FrmAbout" << "Label3";
    QTest::newRow("check box") << "section" << "frmFlash" << "Check1";
}

void TestAccessibility::focusMarkShows()
{
    QFETCH(QString, setup);
    QFETCH(QString, window);
    QFETCH(QString, name);

    setUp(setup);
    forms::Form *form = forms::WindowRegistry::instance().find(window);
    QVERIFY(activate(form));
    auto *widget = qobject_cast<QWidget *>(control(window, name));
    QVERIFY(widget);
    // The unfocused image is taken after the widget loses the focus and repaints, so it lacks any
    // focus mark.
    widget->clearFocus();
    QCoreApplication::processEvents();
    const QImage unfocused = widget->grab().toImage();
    // The focus arrives by Tab from the control before it, as a user's would.
    QWidget *before = widget->previousInFocusChain();
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    QVERIFY(widget->hasFocus());
    QCoreApplication::processEvents();
    // Focused by Tab, the widget must paint differently from its unfocused image.
    QVERIFY(widget->grab().toImage() != unfocused);
}

void TestAccessibility::messageBoxIsADialog()
{
    // Built with no program window around it: only its role, title and text are checked.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Parlenta"), QStringLiteral("The bank is missing."),
                    QMessageBox::Ok);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Dialog);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Parlenta"));
    // The message text is expected as the description, not as the name.
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("The bank is missing."));
}

// A box the user types into reads whole, as the locked ones do, a password
// stays hidden, and the bus edits what the keyboard may edit.
void TestAccessibility::typedLineReadsWhole()
{
    // Installed first so these standalone line edits are served by the program's accessibility,
    // which the checks below depend on.
    forms::installAccessibility();
    QLineEdit field;
    field.setText(QStringLiteral("sheet.csv"));
    QLineEdit password;
    password.setEchoMode(QLineEdit::Password);
    password.setText(QStringLiteral("secret"));
    QLineEdit locked;
    locked.setReadOnly(true);
    locked.setText(QStringLiteral("120"));

    QAccessibleInterface *typed = QAccessible::queryAccessibleInterface(&field);
    QAccessibleTextInterface *text = typed->textInterface();
    int start = -1;
    int end = -1;
    // The run at the position one past the end must still cover the whole text.
    text->attributes(field.text().size(), &start, &end);
    QCOMPARE(text->text(start, end), QStringLiteral("sheet.csv"));
    QCOMPARE(text->textAtOffset(-2, QAccessible::LineBoundary, &start, &end), QStringLiteral("sheet.csv"));
    // The typed box accepts an edit over the bus, replacing all nine characters.
    typed->editableTextInterface()->replaceText(0, text->characterCount(), QStringLiteral("deck.apkg"));
    QCOMPARE(field.text(), QStringLiteral("deck.apkg"));

    QAccessibleInterface *secret = QAccessible::queryAccessibleInterface(&password);
    QVERIFY(secret->state().passwordEdit);
    // The value masks each of the six characters, and the text interface gives nothing of the
    // password.
    QCOMPARE(secret->text(QAccessible::Value), QStringLiteral("******"));
    QCOMPARE(secret->textInterface()->text(0, 6), QString());
    QCOMPARE(secret->textInterface()->textAtOffset(0, QAccessible::LineBoundary, &start, &end), QString());

    QAccessibleInterface *readOnly = QAccessible::queryAccessibleInterface(&locked);
    QVERIFY(readOnly->state().readOnly);
    // Both an edit and a value set are tried on the read-only box, and neither may change it from
    // "120".
    readOnly->editableTextInterface()->replaceText(0, 3, QStringLiteral("1"));
    readOnly->setText(QAccessible::Value, QStringLiteral("1"));
    QCOMPARE(locked.text(), QStringLiteral("120"));
}

// "Show Balloon" has a grey back colour; its tick square must not look
// disabled for it.
void TestAccessibility::tickSquareKeepsItsColours()
{
    setUp(QStringLiteral("quiz"));
    auto *quiz = forms::WindowRegistry::instance().find<frmFlash>();
    // Check2 stands for the default palette, since it has no colour of its own.
    const QPalette standard = QApplication::palette(quiz->Check2);
    QCOMPARE(quiz->Check1->palette().color(QPalette::Base), standard.color(QPalette::Base));
    QCOMPARE(quiz->Check1->palette().color(QPalette::Button), standard.color(QPalette::Button));
    // The grey back colour differs from the default base; autoFill paints it while the tick square
    // keeps the default Base and Button colours.
    QVERIFY(quiz->Check1->palette().color(QPalette::Window) != standard.color(QPalette::Base));
    QVERIFY(quiz->Check1->autoFillBackground());
}

void TestAccessibility::fontListHasPlainNames()
{
    setUp(QStringLiteral("fonts"));
    auto *fonts = forms::WindowRegistry::instance().find<frmCFonts>();
    QVERIFY(fonts->List1->count() > 0);
    QSet<QString> seen;
    for (int i = 0; i < fonts->List1->count(); ++i) {
        const QString name = fonts->List1->item(i)->text();
        // No name may carry a bracket, as Qt writes a family with its foundry, nor appear twice.
        QVERIFY2(!name.contains(QLatin1Char('[')), qPrintable(name));
        QVERIFY2(!seen.contains(name), qPrintable(name));
        seen.insert(name);
    }
    // The font configuration's generic names stand for other fonts.
    for (const char *generic : {"Sans Serif", "Serif", "Monospace"})
        QVERIFY2(!seen.contains(QLatin1String(generic)), generic);
}

// The fonts window opens on a control that acts, and Tab visits its buttons
// in the order they stand: +, -, Bold, Italic.
void TestAccessibility::fontsWindowTabOrder()
{
    setUp(QStringLiteral("fonts"));
    auto *fonts = forms::WindowRegistry::instance().find<frmCFonts>();
    QVERIFY(activate(fonts));
    // Text2 never takes the focus, neither on opening nor by Tab.
    QVERIFY(QApplication::focusWidget() != fonts->Text2);
    QCOMPARE(fonts->Text2->focusPolicy(), Qt::NoFocus);
    // cmdAction[1] is +; the loop expects Tab to reach cmdAction[2] (-), then [0] (Bold), then [3]
    // (Italic).
    QWidget *at = fonts->cmdAction[1];
    at->setFocus(Qt::TabFocusReason);
    for (QWidget *next : {static_cast<QWidget *>(fonts->cmdAction[2]), static_cast<QWidget *>(fonts->cmdAction[0]),
                          static_cast<QWidget *>(fonts->cmdAction[3])}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

// The thumbnails are one Tab stop; the arrow keys, Home and End move in the
// grid, and the mark shows only once the keyboard is in use.
void TestAccessibility::tileChooserTakesTheArrowKeys()
{
    setUp(QStringLiteral("wallpaper"));
    auto *chooser = forms::WindowRegistry::instance().find<frmWallpaper>();
    QVERIFY(activate(chooser));
    forms::PictureBox *first = chooser->thumbnail(1);
    // Given the focus as the window opens, tile 1 is not marked as chosen.
    first->clearFocus();
    QCoreApplication::processEvents();
    const QImage plain = first->grab().toImage();
    // A focus given as the window activates must not draw the mark; the image must equal the
    // unfocused one.
    first->setFocus(Qt::ActiveWindowFocusReason);
    QVERIFY(first->hasFocus());
    QCOMPARE(first->grab().toImage(), plain);

    // The grid is seven tiles wide and holds 28 tiles. Right goes from 1 to 2, Down from 2 to 9,
    // Left from 9 to 8 and Up from 8 to 1. Up on the top row stays on 1, End goes to 28, Right
    // there stays on 28, Home returns to 1, and Down goes to 8.
    const QList<QPair<Qt::Key, int>> moves = {
        {Qt::Key_Right, 2}, {Qt::Key_Down, 9}, {Qt::Key_Left, 8}, {Qt::Key_Up, 1},
        {Qt::Key_Up, 1}, {Qt::Key_End, 28}, {Qt::Key_Right, 28}, {Qt::Key_Home, 1}, {Qt::Key_Down, 8}};
    for (const auto &[key, n] : moves) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(QApplication::focusWidget(), chooser->thumbnail(n));
    }
    // Tab leaves the grid for Exit, and Shift+Tab comes back to the same tile.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), chooser->Command1);
    QTest::keyClick(chooser->Command1, Qt::Key_Backtab, Qt::ShiftModifier);
    // Shift+Tab returns to tile 8, the last one the keyboard stood on, not to tile 1.
    QCOMPARE(QApplication::focusWidget(), chooser->thumbnail(8));
}

// A new question takes the focus to the question box, whose description
// says the section and number, so a screen reader reads where the user is.
void TestAccessibility::newQuestionReachesTheScreenReader()
{
    setUp(QStringLiteral("section"));
    auto *quiz = forms::WindowRegistry::instance().find<frmFlash>();
    QVERIFY(activate(quiz));
    quiz->Picture3->setFocus(Qt::TabFocusReason);
    // Space on Next moves to question 2 and hands the focus to the question box.
    QTest::keyClick(quiz->Picture3, Qt::Key_Space);
    QCOMPARE(QApplication::focusWidget(), quiz->Text1);
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(quiz->Text1);
    QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Question"));
    QCOMPARE(box->text(QAccessible::Description), QStringLiteral("Section A, question 2"));
    QCOMPARE(box->textInterface()->text(0, box->textInterface()->characterCount()),
             QStringLiteral("FlashA question 2"));
    // Typing in the jump box keeps the focus there.
    quiz->Combo1->setFocus(Qt::TabFocusReason);
    // Down on the closed jump box steps from no number to "1", and the focus stays in the box or
    // its edit field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(quiz->Text3->text(), QStringLiteral("1"));
    QVERIFY(quiz->Combo1->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == quiz->Combo1);
    // The jump box is named by its label, linked to it.
    QCOMPARE(quiz->Label1->buddy(), quiz->Combo1);

    // With the focus already in the question box, a notice tells of the next
    // question: where the user is, or, with the questions left to the screen
    // reader, the whole question. (The walkthrough over the accessibility bus
    // hears it shown anew each time.)
    QAccessibleInterface *notice = QAccessible::queryAccessibleInterface(quiz->questionNotice);
    QCOMPARE(notice->role(), QAccessible::Notification);
    quiz->Text1->setFocus(Qt::TabFocusReason);
    // PageDown in the question box moves to the next question and writes its place into the
    // notice.
    QTest::keyClick(quiz->Text1, Qt::Key_PageDown);
    QCOMPARE(quiz->Text3->text(), QStringLiteral("2"));
    QCOMPARE(notice->text(QAccessible::Name), QStringLiteral("Section A, question 2"));
    // With the questions left to the screen reader, the notice also carries the question's whole
    // text after its place.
    quiz->screenReaderAction->setChecked(true);
    QTest::keyClick(quiz->Text1, Qt::Key_PageDown);
    QCOMPARE(notice->text(QAccessible::Name), QStringLiteral("Section A, question 3. FlashA question 3"));
    // The answer follows, whole, in the same notice.
    QTest::keyClick(quiz->Text1, Qt::Key_Space);
    QVERIFY(quiz->Text2->isVisible());
    QVERIFY2(notice->text(QAccessible::Name).endsWith(QStringLiteral("Answer: ") + quiz->Text2->toPlainText()),
             qPrintable(notice->text(QAccessible::Name)));
}

// QTEST_MAIN creates the application and runs the private slots in the order they are declared,
// with init and cleanup around each row.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
