/*
 * Tests the question-file import from raw bytes up to question lists: text decoding, splitting
 * delimited text into records, reducing HTML to text, and reading spreadsheets, deck packages and
 * vocabulary files into a Sheet whose columns questionsOf turns into questions. initTestCase runs
 * a Python script that writes the spreadsheet and deck fixtures into a temporary folder, so every
 * test that reads fixture() depends on it; other tests write their own bytes with writeFile.
 * Errors are matched by prefix, and each begins with the file name and, where one applies, a line
 * or note number.
 */
#include "import/delimited.h"
#include "import/htmltext.h"
#include "import/importer.h"
#include "import/textdecoding.h"

#include "kvtmlfixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace import;

namespace {

// A tool or file a test needs: on a CI machine its absence is a failure,
// elsewhere the test is skipped and says what to install.
#define REQUIRE_PRESENT(condition, what)                                                            \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            if (qEnvironmentVariable("CI") == u"true")                                             \
                QFAIL(qPrintable(QStringLiteral("missing: %1").arg(what)));                        \
            QSKIP(qPrintable(QStringLiteral("missing: %1").arg(what)));                            \
        }                                                                                          \
    } while (false)

// Reads a file and converts it with the sheet's own column choice; any failure is logged and
// yields an empty list, so the caller's size comparison fails instead of this helper stopping the
// test.
QList<Question> questionsOrFail(const QString &path, const ReadOptions &options = {})
{
    binary::ErrorOr<Sheet> sheet = readSheet(path, options);
    if (!sheet) {
        qWarning() << sheet.errorMessage();
        return {};
    }
    binary::ErrorOr<QList<Question>> questions = questionsOf(*sheet);
    if (!questions) {
        qWarning() << questions.errorMessage();
        return {};
    }
    return *questions;
}

// Returns the first error from reading or from converting, or an empty string when both succeed,
// so callers can test it with startsWith, contains or isEmpty.
QString errorOf(const QString &path, const ReadOptions &options = {})
{
    binary::ErrorOr<Sheet> sheet = readSheet(path, options);
    if (!sheet)
        return sheet.errorMessage();
    binary::ErrorOr<QList<Question>> questions = questionsOf(*sheet);
    return questions ? QString() : questions.errorMessage();
}

// The cards make_fixtures.py writes into every spreadsheet.
const QList<std::pair<QString, QString>> &spreadsheetCards()
{
    // A function-local static is built once, on first use; the cards cover quotes, an embedded
    // line break, a comma inside a field and non-ASCII text, all of which readsSpreadsheets
    // expects back unchanged.
    static const QList<std::pair<QString, QString>> cards = {
        {QStringLiteral("What does TCP stand for?"), QStringLiteral("Transmission Control Protocol")},
        {QStringLiteral("Name the port of HTTPS."), QStringLiteral("443")},
        {QStringLiteral("Which quote is \"this\"?"), QStringLiteral("A double quote, \"like so\"")},
        {QStringLiteral("A question\nover two lines"), QStringLiteral("An answer, with a comma")},
        {QStringLiteral("Café – “curly” quotes"), QStringLiteral("Ünïcödé ok")},
    };
    return cards;
}

} // namespace

class TestImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void decodesText_data();
    void decodesText();
    void splitsSpreadsheetText_data();
    void splitsSpreadsheetText();
    void reducesHtml_data();
    void reducesHtml();

    void readsSpreadsheets_data();
    void readsSpreadsheets();
    void choosesColumns();
    void readsDecks_data();
    void readsDecks();
    void readsAnkiNoteExport();
    void readsVocabularyFiles_data();
    void readsVocabularyFiles();
    void readsDebianVocabularyFiles();
    void rejectsBadFiles_data();
    void rejectsBadFiles();
    void refusesHugeAndOddFiles();
    void reportsProgressAndCancels_data();
    void reportsProgressAndCancels();

private:
    // A path into the folder initTestCase's script fills; it is valid only after that script has
    // run.
    QString fixture(const QString &name) const { return m_dir.filePath(name); }
    QString writeFile(const QString &name, const QByteArray &bytes) const;

    QTemporaryDir m_dir;
    bool m_fixtures = false;
};

void TestImport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    REQUIRE_PRESENT(!python.isEmpty(), QStringLiteral("python3 (it writes the spreadsheet and deck fixtures)"));
    QProcess process;
    // The script receives the output folder and 3000; reportsProgressAndCancels later expects 3000
    // questions from the big fixtures.
    process.start(python, {QStringLiteral(FIXTURE_SCRIPT), m_dir.path(), QStringLiteral("3000")});
    // Allows the script up to 120 seconds; a timeout fails the test case rather than skipping it.
    QVERIFY(process.waitForFinished(120000));
    // The script's stderr becomes the failure message when it crashes or exits nonzero.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             process.readAllStandardError().constData());
    m_fixtures = true;
}

QString TestImport::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile file(m_dir.filePath(name));
    // A failed open or a short write gives an empty path, which rejectsBadFiles then catches with
    // QFile::exists.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

void TestImport::decodesText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("encoding");
    QTest::newRow("utf8") << QByteArray("caf\xC3\xA9") << QStringLiteral("café") << int(TextEncoding::Utf8);
    QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBFq") << QStringLiteral("q") << int(TextEncoding::Utf8);
    // The explicit length 6 keeps the embedded zero bytes, which the char-pointer constructor
    // would take as the end of the string.
    QTest::newRow("utf16le bom") << QByteArray("\xFF\xFEq\0\xE9\0", 6) << QStringLiteral("qé") << int(TextEncoding::Utf16LE);
    QTest::newRow("utf16be bom") << QByteArray("\xFE\xFF\0q\0\xE9", 6) << QStringLiteral("qé") << int(TextEncoding::Utf16BE);
    // The expected text and encoding require these bytes to be read as Windows-1252 rather than
    // UTF-8.
    QTest::newRow("windows-1252") << QByteArray("\x93hi\x94 \x80 caf\xE9") << QStringLiteral("“hi” € café")
                                  << int(TextEncoding::Windows1252);
}

void TestImport::decodesText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(int, encoding);
    TextEncoding used = TextEncoding::Utf8;
    QCOMPARE(decodeText(bytes, &used), text);
    QCOMPARE(int(used), encoding);
}

void TestImport::splitsSpreadsheetText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("records"); // records joined by '|', fields by '/', each "line:fields"
    QTest::addColumn<QString>("error");
    QTest::newRow("plain") << "a,b\nc,d\n" << "," << "1:a/b|2:c/d" << "";
    QTest::newRow("crlf and blank lines") << "a,b\r\n\r\n\r\nc,d" << "," << "1:a/b|4:c/d" << "";
    QTest::newRow("quoted line break") << "\"x\r\ny\",b\nc,d" << "," << "1:x\ny/b|3:c/d" << "";
    QTest::newRow("doubled quotes") << "\"say \"\"hi\"\"\",b" << "," << "1:say \"hi\"/b" << "";
    QTest::newRow("separator in quotes") << "\"a,b\";c" << ";" << "1:a,b/c" << "";
    // Two separators on a line give three empty fields, shown here as //.
    QTest::newRow("empty fields") << ",,\n" << "," << "1://" << "";
    // A lone CR ends a record just as LF or CRLF does.
    QTest::newRow("old mac line ends") << "a\tb\rc\td" << "\t" << "1:a/b|2:c/d" << "";
    QTest::newRow("unterminated quote") << "a,b\nc,\"d\n\ne" << "," << "" << "t.csv: line 2: a quoted field never ends";
}

void TestImport::splitsSpreadsheetText()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QString, records);
    QFETCH(QString, error);
    // Only the first character of the separator column is used.
    const binary::ErrorOr<QList<Record>> result = splitDelimited(text, separator[0], QStringLiteral("t.csv"));
    if (!error.isEmpty()) {
        QVERIFY(result.isError());
        QCOMPARE(result.errorMessage(), error);
        return;
    }
    QVERIFY2(result.hasValue(), qPrintable(result.errorMessage()));
    QStringList got;
    // Each record is flattened to line:fields, so a whole table compares as one string.
    for (const Record &record : *result)
        got.append(QStringLiteral("%1:%2").arg(record.line).arg(record.fields.join(u'/')));
    QCOMPARE(got.join(u'|'), records);
}

void TestImport::reducesHtml_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "Hello" << "Hello";
    QTest::newRow("tags") << "<b>bold</b> and <i>slanted</i>" << "bold and slanted";
    QTest::newRow("breaks") << "one<br>two<div>three</div>" << "one\ntwo\nthree";
    // Named references and numeric ones, decimal or hexadecimal, are all decoded.
    QTest::newRow("entities") << "a &amp; b &lt;c&gt; &#233;&#x20AC; &nbsp;x" << "a & b <c> é€  x";
    // An unknown name and a lone & are left as written.
    QTest::newRow("unknown entity") << "&bogus; &" << "&bogus; &";
    // Runs of white space collapse to one space and the ends are trimmed.
    QTest::newRow("white space") << "  a \n\t b  " << "a b";
    QTest::newRow("style and script") << "<style>p{}</style>x<script>alert(1)</script>y" << "xy";
    // The image tag and the bracketed sound marker are dropped, and the trailing space goes with
    // the trimming.
    QTest::newRow("picture and sound") << "<img src=\"a.png\">word [sound:w.mp3]" << "word";
    QTest::newRow("lone angle") << "1 < 2" << "1 < 2";
    // A reference to a lone surrogate cannot form a character, so it is kept as written.
    QTest::newRow("surrogate reference") << "&#xD800;" << "&#xD800;";
}

void TestImport::reducesHtml()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(htmlToText(html), text);
}

void TestImport::readsSpreadsheets_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("header");
    // Here TextEncoding is a column type of its own, while decodesText_data stores it as an int.
    QTest::addColumn<TextEncoding>("encoding");
    QTest::newRow("utf-8 with header") << "header-utf8.csv" << true << TextEncoding::Utf8;
    QTest::newRow("utf-8 with byte order mark") << "bom-utf8.csv" << true << TextEncoding::Utf8;
    // Without a header the first row is a card, yet the same five cards are still expected.
    QTest::newRow("windows-1252, no header") << "noheader-cp1252.csv" << false << TextEncoding::Windows1252;
    QTest::newRow("utf-16 unicode text") << "unicode-text.txt" << true << TextEncoding::Utf16LE;
    QTest::newRow("tsv") << "cards.tsv" << false << TextEncoding::Utf8;
    QTest::newRow("semicolons") << "semicolon.csv" << true << TextEncoding::Utf8;
}

void TestImport::readsSpreadsheets()
{
    QFETCH(QString, file);
    QFETCH(bool, header);
    QFETCH(TextEncoding, encoding);
    const binary::ErrorOr<Sheet> sheet = readSheet(fixture(file));
    QVERIFY2(sheet.hasValue(), qPrintable(sheet.errorMessage()));
    QCOMPARE(sheet->format, Format::Delimited);
    QCOMPARE(sheet->headerRow, header);
    QVERIFY(sheet->encoding.has_value());
    QCOMPARE(int(*sheet->encoding), int(encoding));
    QCOMPARE(sheet->columns.size(), 2);
    const binary::ErrorOr<QList<Question>> questions = questionsOf(*sheet);
    QVERIFY2(questions.hasValue(), qPrintable(questions.errorMessage()));
    QCOMPARE(questions->size(), spreadsheetCards().size());
    for (qsizetype i = 0; i < questions->size(); ++i) {
        QCOMPARE(questions->at(i).question, spreadsheetCards()[i].first);
        QCOMPARE(questions->at(i).answer, spreadsheetCards()[i].second);
    }
    // The fourth card's question spans two lines: the fifth starts a line later.
    QCOMPARE(questions->at(4).line, questions->at(3).line + 2);
}

void TestImport::choosesColumns()
{
    binary::ErrorOr<Sheet> sheet = readSheet(fixture(QStringLiteral("columns.csv")));
    QVERIFY2(sheet.hasValue(), qPrintable(sheet.errorMessage()));
    QCOMPARE(sheet->columns, QStringList({"ID", "Topic", "Answer", "Question"}));
    // The defaults land on the Question and Answer columns, indices 3 and 2, not on the first two
    // columns.
    QCOMPARE(sheet->questionColumn, 3);
    QCOMPARE(sheet->answerColumn, 2);
    binary::ErrorOr<QList<Question>> questions = questionsOf(*sheet);
    QVERIFY(questions.hasValue());
    QCOMPARE(questions->first().question, spreadsheetCards().first().first);

    // The user's own choice: the topic as the answer.
    questions = questionsOf(*sheet, 3, 1);
    QVERIFY(questions.hasValue());
    QCOMPARE(questions->first().answer, QStringLiteral("net"));

    // Asked to read the header as a card, the first row becomes one.
    ReadOptions noHeader;
    noHeader.headerRow = false;
    sheet = readSheet(fixture(QStringLiteral("columns.csv")), noHeader);
    QVERIFY(sheet.hasValue());
    // With the header read as a card the sheet has 6 records, and the unnamed columns are titled
    // Column 1 onward.
    QCOMPARE(sheet->records.size(), 6);
    QCOMPARE(sheet->columns.first(), QStringLiteral("Column 1"));

    // Using one column for both question and answer is refused.
    QVERIFY(questionsOf(*sheet, 3, 3).isError());

    // Byte order marks left inside a field by joined files are dropped.
    Sheet joined;
    joined.source = QStringLiteral("joined.csv");
    joined.columns = {QStringLiteral("Q"), QStringLiteral("A")};
    // Leading and trailing spaces around the marks are expected to go too.
    joined.records = {{1, {QStringLiteral("\uFEFF question "), QStringLiteral(" \uFEFFanswer")}, {}}};
    questions = questionsOf(joined);
    QVERIFY(questions.hasValue());
    QCOMPARE(questions->first().question, QStringLiteral("question"));
    QCOMPARE(questions->first().answer, QStringLiteral("answer"));
    // An answer column past the last column is an error, not an empty answer.
    QVERIFY(questionsOf(*sheet, 0, 9).isError());
}

void TestImport::readsDecks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("media");
    // The older package is expected to report two media files as skipped; the newer one has none.
    QTest::newRow("schema 11, collection.anki2") << "legacy.apkg" << 2;
    QTest::newRow("collection.anki21 beside a placeholder") << "modern.apkg" << 0;
}

void TestImport::readsDecks()
{
    QFETCH(QString, file);
    QFETCH(int, media);
    const binary::ErrorOr<Sheet> sheet = readSheet(fixture(file));
    QVERIFY2(sheet.hasValue(), qPrintable(sheet.errorMessage()));
    QCOMPARE(sheet->format, Format::AnkiPackage);
    // Deck records are counted as notes, and the line checked below is the note's position, 1 to
    // 4.
    QCOMPARE(sheet->unit, QStringLiteral("note"));
    QCOMPARE(sheet->skippedMedia, media);
    QCOMPARE(sheet->columns, QStringList({"Front", "Back"}));
    const binary::ErrorOr<QList<Question>> questions = questionsOf(*sheet);
    QVERIFY2(questions.hasValue(), qPrintable(questions.errorMessage()));
    QCOMPARE(questions->size(), 4);
    // Pairs of question and answer for notes 1 to 4, in order.
    const QStringList expected = {
        "What does DNS do?", "Resolves names\nto addresses", "Which port does SSH use?", "22",
        "Tom & Jerry <3",    "first\nsecond",                "Pictured: a router",       "Layer 3",
    };
    for (qsizetype i = 0; i < 4; ++i) {
        QCOMPARE(questions->at(i).question, expected[2 * i]);
        QCOMPARE(questions->at(i).answer, expected[2 * i + 1]);
        QCOMPARE(questions->at(i).line, i + 1);
    }
}

void TestImport::readsAnkiNoteExport()
{
    const binary::ErrorOr<Sheet> sheet = readSheet(fixture(QStringLiteral("anki-notes.txt")));
    QVERIFY2(sheet.hasValue(), qPrintable(sheet.errorMessage()));
    QCOMPARE(sheet->format, Format::AnkiText);
    QCOMPARE(sheet->columns.size(), 2); // the GUID and tag columns are left out
    QCOMPARE(sheet->records.size(), 3);
    QCOMPARE(sheet->records[0].fields, QStringList({"What does DNS do?", "Resolves names\nto addresses"}));
    QCOMPARE(sheet->records[0].line, 5);
    QCOMPARE(sheet->records[1].fields, QStringList({"A field with a line break", "22"}));
    QCOMPARE(sheet->records[2].line, 8); // the second note's field spans two lines
    // The third note repeats the first one's GUID.
    QCOMPARE(questionsOf(*sheet).errorMessage(), QStringLiteral("anki-notes.txt: line 8: duplicate ID g1 (first on line 5)"));
}

void TestImport::readsVocabularyFiles_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("cards"); // question, answer, question, answer...
    QTest::newRow("kvtml 2 with lessons") << QByteArray(Kvtml2) << QStringList({"Country", "Capital"})
                                          << QStringList({"France", "Paris", "Peru", "Lima & more"});
    QTest::newRow("kvtml 1") << QByteArray(Kvtml1) << QStringList({"Language 1", "Language 2"})
                             << QStringList({"dog", "Hund", "cat", "Katze"});
}

void TestImport::readsVocabularyFiles()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, cards);
    // The XML is written to disk because readSheet takes a path.
    const QString path = writeFile(QStringLiteral("words.kvtml"), xml);
    const binary::ErrorOr<Sheet> sheet = readSheet(path);
    QVERIFY2(sheet.hasValue(), qPrintable(sheet.errorMessage()));
    QCOMPARE(sheet->format, Format::Kvtml);
    QCOMPARE(sheet->columns, columns);
    const QList<Question> questions = questionsOrFail(path);
    // cards holds two strings for each question.
    QCOMPARE(questions.size(), cards.size() / 2);
    for (qsizetype i = 0; i < questions.size(); ++i) {
        QCOMPARE(questions[i].question, cards[2 * i]);
        QCOMPARE(questions[i].answer, cards[2 * i + 1]);
    }
}

// Word lists written by Parley and by KDE's converters: one language with a
// hint for each word, so the quiz asks the hint and answers with the word.
void TestImport::readsDebianVocabularyFiles()
{
    // The folder comes from the KVTML_DATA_DIR macro, and nn/medium.kvtml serves as the sign that
    // the data is installed.
    const QDir dir(QStringLiteral(KVTML_DATA_DIR));
    REQUIRE_PRESENT(dir.exists(QStringLiteral("nn/medium.kvtml")), QStringLiteral("Debian package kdeedu-kvtml-data"));
    const QList<Question> parley = questionsOrFail(dir.filePath(QStringLiteral("nn/medium.kvtml")));
    QCOMPARE(parley.size(), 45);
    QCOMPARE(parley.first().question, QStringLiteral("apparat som ofte brukar straum"));
    QCOMPARE(parley.first().answer, QStringLiteral("maskin"));
    // The first entry is reported by its XML line, 19.
    QCOMPARE(parley.first().line, 19);

    int files = 0;
    // After that, every .kvtml file in every language folder must read and hold at least one
    // record.
    for (const QString &language : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir folder(dir.filePath(language));
        for (const QString &name : folder.entryList({QStringLiteral("*.kvtml")})) {
            const binary::ErrorOr<Sheet> sheet = readSheet(folder.filePath(name));
            QVERIFY2(sheet.hasValue(), qPrintable(language + u'/' + sheet.errorMessage()));
            QVERIFY2(!sheet->records.isEmpty(), qPrintable(folder.filePath(name)));
            ++files;
        }
    }
    // Requiring more than 100 files keeps the loop from passing after finding almost nothing.
    QVERIFY(files > 100);
}

void TestImport::rejectsBadFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes"); // written to `file` unless empty
    QTest::addColumn<QString>("error");
    // These rows read fixtures the Python script wrote; the rows with bytes are written here
    // first.
    QTest::newRow("empty question") << "empty-question.csv" << QByteArray() << "empty-question.csv: line 4: empty question";
    QTest::newRow("missing answer") << "missing-answer.csv" << QByteArray() << "missing-answer.csv: line 4: missing answer";
    QTest::newRow("duplicate id") << "duplicate-id.csv" << QByteArray() << "duplicate-id.csv: line 4: duplicate ID 1 (first on line 2)";
    // Deck errors point at a note number where spreadsheet errors give a line.
    QTest::newRow("empty answer in a deck") << "empty-answer.apkg" << QByteArray() << "empty-answer.apkg: note 2: missing answer";
    QTest::newRow("newest deck format") << "newest.apkg" << QByteArray() << "newest.apkg: this deck is in the compressed format";
    QTest::newRow("deck without collection") << "no-collection.apkg" << QByteArray() << "no-collection.apkg: not a readable Anki deck package";
    QTest::newRow("collection not sqlite") << "not-sqlite.apkg" << QByteArray() << "not-sqlite.apkg: not a readable Anki deck package";
    QTest::newRow("truncated zip") << "truncated.apkg" << QByteArray() << "truncated.apkg: not a readable Anki deck package";
    QTest::newRow("endless view") << "view.apkg" << QByteArray() << "view.apkg: not a readable Anki deck package (its collection has no table of notes)";
    QTest::newRow("zip of nothing") << "nothing.apkg" << QByteArray("PK\x05\x06" + QByteArray(18, '\0')) << "nothing.apkg: not a readable Anki deck package";
    // A file of blank lines reads without error but yields no questions.
    QTest::newRow("empty file") << "empty.csv" << QByteArray("\n\n") << "empty.csv: the file holds no questions";
    QTest::newRow("unterminated quote") << "quote.csv" << QByteArray("q,a\n\"open,a\n") << "quote.csv: line 2: a quoted field never ends";
    QTest::newRow("broken xml") << "broken.kvtml" << QByteArray("<kvtml version=\"2.0\">\n<entries>\n<entry id=\"0\">\n</entries>")
                                << "broken.kvtml: line 4:";
    QTest::newRow("not kvtml") << "other.kvtml" << QByteArray("<?xml version=\"1.0\"?><html/>") << "other.kvtml: not a vocabulary file";
    QTest::newRow("duplicate entry") << "dup.kvtml"
                                     << QByteArray("<kvtml version=\"2.0\"><entries>\n<entry id=\"3\"><translation id=\"0\"><text>a</text></translation>"
                                                   "<translation id=\"1\"><text>b</text></translation></entry>\n"
                                                   "<entry id=\"3\"><translation id=\"0\"><text>c</text></translation>"
                                                   "<translation id=\"1\"><text>d</text></translation></entry></entries></kvtml>")
                                     << "dup.kvtml: line 3: duplicate ID 3 (first on line 2)";
    QTest::newRow("entity expansion") << "laughs.kvtml"
                                      << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE kvtml [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                                                    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                                    "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                                                    "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                                                    "<kvtml version=\"2.0\"><entries><entry id=\"0\"><translation id=\"0\"><text>&d;</text>"
                                                    "</translation></entry></entries></kvtml>")
                                      << "laughs.kvtml: line 1:";
    // A separator header that names a double quote is refused.
    QTest::newRow("bad anki separator") << "sep.txt" << QByteArray("#separator:\"\nq\ta\n") << "sep.txt: line 1: unknown separator";
}

void TestImport::rejectsBadFiles()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    // If writeFile failed, path is empty and the exists check below stops the row.
    const QString path = bytes.isEmpty() ? fixture(file) : writeFile(file, bytes);
    QVERIFY(QFile::exists(path));
    const QString message = errorOf(path);
    // startsWith lets a row give just the file and line prefix where the rest of the message
    // varies.
    QVERIFY2(message.startsWith(error), qPrintable(message));
}

void TestImport::refusesHugeAndOddFiles()
{
    // A file of 500 MB is refused before a byte of it is read (the file is
    // sparse, so the test costs no disk).
    for (const QString name : {QStringLiteral("huge.csv"), QStringLiteral("huge.apkg"), QStringLiteral("huge.kvtml")}) {
        QFile huge(m_dir.filePath(name));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // 500 × 1024 × 1024 = 524,288,000 bytes, which the message is expected to report as 500
        // MiB.
        QVERIFY(huge.resize(500LL * 1024 * 1024));
        huge.close();
        const QString message = errorOf(huge.fileName());
        // The message must state the size and that it exceeds a limit; the limit's own value is
        // not checked.
        QVERIFY2(message.contains(name + QStringLiteral(": is 500 MiB, larger than a")), qPrintable(message));
        QVERIFY(huge.remove());
    }
    // Reading the temporary folder itself must give the folder message.
    QVERIFY(errorOf(m_dir.path()).contains(QStringLiteral("is a folder, not a file")));
    // An absent file must give some error; its wording is not checked.
    QVERIFY(!errorOf(m_dir.filePath(QStringLiteral("absent.csv"))).isEmpty());
}

void TestImport::reportsProgressAndCancels_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("deck") << "big.apkg";
    QTest::newRow("spreadsheet") << "big.csv";
}

void TestImport::reportsProgressAndCancels()
{
    QFETCH(QString, file);
    // lastDone starts at -1 so the first report, even one of 0, passes the non-decreasing check.
    qint64 lastDone = -1, lastTotal = 0;
    int calls = 0;
    ReadOptions options;
    options.progress = [&](qint64 done, qint64 total) {
        // QVERIFY returns from the function it is in, so it sits in an inner void lambda while the
        // outer lambda still returns a bool.
        [&] { QVERIFY(done >= lastDone); }();
        lastDone = done;
        lastTotal = total;
        ++calls;
        return true;
    };
    const binary::ErrorOr<Sheet> sheet = readSheet(fixture(file), options);
    QVERIFY2(sheet.hasValue(), qPrintable(sheet.errorMessage()));
    // 3000 is the count given to the fixture script in initTestCase.
    QCOMPARE(questionsOf(*sheet)->size(), 3000);
    // More than one call shows progress is reported during the read, and the last call must have
    // done equal to total.
    QVERIFY(calls > 1);
    QCOMPARE(lastDone, lastTotal);

    // A callback that returns false on its first call cancels the read, which must end in an error
    // rather than a partial sheet.
    options.progress = [](qint64, qint64) { return false; };
    const binary::ErrorOr<Sheet> cancelled = readSheet(fixture(file), options);
    QVERIFY(cancelled.isError());
    QCOMPARE(cancelled.errorMessage(), file + QStringLiteral(": the import was cancelled"));
}

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
