// Every connection names a context object, so that it ends when that object
// does and its slot runs in that object's thread. Qt's own switch for this
// check (QT_NO_CONTEXTLESS_CONNECT) came after the Qt this program builds
// with, so the program's sources are read here instead: a call of connect()
// with three arguments (sender, signal, function) is one without a context.
#include <QDirIterator>
#include <QFile>
#include <QTest>

namespace {

// The text with comments, string and character literals blanked out, line
// breaks kept, so that neither can hide a call or look like one.
QString withoutCommentsAndLiterals(const QString &text)
{
    // Working on a copy and replacing each hidden character with a space keeps every position and
    // line break where it was, so line numbers counted later still match the source.
    QString out = text;
    enum class State { Code, LineComment, BlockComment, String, Character } state = State::Code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (state) {
        case State::Code:
            // In code, only the first character of a comment or literal opener is blanked here;
            // the second slash or star is blanked by the comment state on the next pass, and every
            // other code character is kept by continue.
            if (c == u'/' && next == u'/')
                state = State::LineComment;
            else if (c == u'/' && next == u'*')
                state = State::BlockComment;
            else if (c == u'"')
                state = State::String;
            else if (c == u'\'')
                state = State::Character;
            else
                continue;
            out[i] = u' ';
            break;
        case State::LineComment:
            if (c == u'\n')
                state = State::Code;
            else
                out[i] = u' ';
            break;
        case State::BlockComment:
            // On the closing star-slash both characters are blanked and the slash is skipped, so
            // it cannot start a new comment.
            if (c == u'*' && next == u'/') {
                out[i] = out[i + 1] = u' ';
                ++i;
                state = State::Code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            break;
        case State::String:
        case State::Character:
            // A backslash and the character after it are blanked together, so in "a\"b" the
            // escaped quote does not end the string.
            if (c == u'\\' && i + 1 < out.size()) {
                out[i] = out[i + 1] = u' ';
                ++i;
            } else {
                // The closing quote is blanked as well, while a line break is kept even inside a
                // literal so that line numbers stay right.
                if ((state == State::String && c == u'"') || (state == State::Character && c == u'\''))
                    state = State::Code;
                if (c != u'\n')
                    out[i] = u' ';
            }
            break;
        }
    }
    return out;
}

// The line numbers of the calls of connect() with three arguments.
QList<int> contextlessConnections(const QString &source)
{
    const QString code = withoutCommentsAndLiterals(source);
    QList<int> lines;
    const QLatin1StringView name("connect");
    // Every occurrence of the name is tried, each search resuming just past the previous match.
    for (qsizetype at = code.indexOf(name); at >= 0; at = code.indexOf(name, at + name.size())) {
        // A letter, digit or underscore before the match rejects names that merely end in connect,
        // such as disconnect and reconnect.
        const bool wordStart = at == 0 || !(code[at - 1].isLetterOrNumber() || code[at - 1] == u'_');
        // Spaces may stand between the name and its bracket, but without an opening bracket, as in
        // a member access or a plain mention, the match is skipped.
        qsizetype open = at + name.size();
        while (open < code.size() && code[open].isSpace())
            ++open;
        if (!wordStart || open >= code.size() || code[open] != u'(')
            continue;
        // Arguments are counted by the commas outside brackets of any kind.
        int depth = 0;
        int arguments = 1;
        bool empty = true;
        for (qsizetype i = open + 1; i < code.size(); ++i) {
            const QChar c = code[i];
            if (c == u'(' || c == u'{' || c == u'[') {
                ++depth;
            } else if (c == u')' || c == u'}' || c == u']') {
                if (depth-- == 0)
                    break;
            } else if (c == u',' && depth == 0) {
                ++arguments;
            }
            // The list counts as empty only if nothing but spaces stands between the brackets, so
            // "void connect();" counts one argument and is dropped.
            if (!c.isSpace())
                empty = false;
        }
        if (!empty && arguments == 3)
            lines.append(int(code.left(at).count(u'\n')) + 1);
    }
    return lines;
}

} // namespace

class TestConnections : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void finder_data();
    void finder();
    void everyConnectionHasAContext();
};

void TestConnections::finder_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QList<int>>("lines");

    QTest::newRow("context object") << "connect(a, &A::done, this, &B::next);" << QList<int>();
    QTest::newRow("context and lambda") << "QObject::connect(a, &A::done, b, [this] { f(1, 2); });" << QList<int>();
    // Each row gives a snippet and the lines the finder must report; only three-argument calls
    // outside comments and literals are listed.
    QTest::newRow("lambda only") << "x();\nconnect(a, &A::done, [this] { f(1, 2); });" << QList<int>{2};
    QTest::newRow("function only") << "QObject::connect(a, &A::done, &quit);" << QList<int>{1};
    QTest::newRow("lambda with arguments")
        << "connect(a, &A::moved, [](int x, int y) { g(x, y); });" << QList<int>{1};
    QTest::newRow("in a comment") << "// connect(a, &A::done, f);\n/* connect(a, b, c) */" << QList<int>();
    QTest::newRow("in a string") << "s = \"connect(a, b, c)\";" << QList<int>();
    QTest::newRow("another name") << "disconnect(a, &A::done, b); reconnect(a, b, c);" << QList<int>();
    QTest::newRow("a declaration without arguments") << "void connect();" << QList<int>();
}

void TestConnections::finder()
{
    QFETCH(QString, source);
    QFETCH(QList<int>, lines);
    QCOMPARE(contextlessConnections(source), lines);
}

void TestConnections::everyConnectionHasAContext()
{
    QStringList found;
    int files = 0;
    // The three folders are searched recursively for .cpp and .h files under the source directory
    // the build passes in.
    for (const char *folder : {"src", "app", "tools"}) {
        QDirIterator it(QStringLiteral(PARLENTA_SOURCE_DIR "/") + QLatin1StringView(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            ++files;
            for (const int line : contextlessConnections(QString::fromUtf8(file.readAll())))
                found.append(QStringLiteral("%1:%2").arg(file.fileName()).arg(line));
        }
    }
    // With no files read the check would pass on nothing, so an empty search, such as a wrong
    // source directory, fails the test.
    QVERIFY2(files > 0, "no source files found below " PARLENTA_SOURCE_DIR);
    // On failure every offending call is listed as file:line, one per line.
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("connections without a context object:\n")
                                         + found.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestConnections)
#include "tst_connections.moc"
