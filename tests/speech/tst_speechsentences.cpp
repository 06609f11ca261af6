/*
 * Data-driven QTest checks of speech::splitSentences. In pieces(), each row gives a text, a
 * maximum length and the expected strings. The test rebuilds each piece from its offset and length
 * in the source text and compares the resulting list. piecesCoverLongText() feeds large repetitive
 * texts and checks only structure: pieces follow one another, none is empty, none is more than 8
 * units over the limit, and together they reach the end of the text.
 */
#include "speech/speechsentences.h"

#include <QTest>

using speech::TextPiece;

class tst_SpeechSentences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pieces_data();
    void pieces();
    void piecesCoverLongText_data();
    void piecesCoverLongText();
};

void tst_SpeechSentences::pieces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QStringList>("pieces");

    QTest::newRow("empty") << QString() << 300 << QStringList{};
    QTest::newRow("one sentence") << QStringLiteral("Hello there.") << 300
                                  << QStringList{"Hello there."};
    QTest::newRow("two sentences") << QStringLiteral("Stop here. Then go on!") << 300
                                   << QStringList{"Stop here.", " Then go on!"};
    QTest::newRow("closing marks stay") << QStringLiteral("Is it \"yes?\" No.") << 300
                                        << QStringList{"Is it \"yes?\"", " No."};
    // A full stop followed by a digit does not end a piece, while "e.g." followed by a blank does.
    QTest::newRow("full stop inside a word") << QStringLiteral("Version 3.5 e.g. here") << 300
                                             << QStringList{"Version 3.5 e.g.", " here"};
    // "\r\n" comes back as "two\r" and a separate "\n" piece, so each line-break character ends a
    // piece of its own.
    QTest::newRow("line breaks") << QStringLiteral("one\ntwo\r\nthree") << 300
                                 << QStringList{"one\n", "two\r", "\n", "three"};
    // With a limit of 10, the 16-character text is cut after the comma at 8 characters. The comma
    // is preferred over the earlier blank.
    QTest::newRow("long: at a comma") << QStringLiteral("aaa bbb, ccc ddd") << 10
                                      << QStringList{"aaa bbb,", " ccc ddd"};
    // Without a comma, the cut falls at a blank, and the blank stays at the end of the first
    // piece.
    QTest::newRow("long: at a blank") << QStringLiteral("aaa bbb ccc ddd") << 10
                                      << QStringList{"aaa bbb ", "ccc ddd"};
    // With no blank to cut at, pieces are exactly maxLength units long: 16 units at 5 give 5, 5, 5
    // and 1.
    QTest::newRow("long: no blank") << QStringLiteral("abcdefghijklmnop") << 5
                                    << QStringList{"abcde", "fghij", "klmno", "p"};
    // The emoji is two UTF-16 units at indexes 4 and 5. A cut at 5 would split the pair, so the
    // first piece stops at 4 and the next one holds the pair plus "efg", which is 5 units.
    QTest::newRow("long: never between surrogates")
        << QStringLiteral("abcd\U0001F600efgh") << 5
        << QStringList{"abcd", "\U0001F600efg", "h"};
}

void tst_SpeechSentences::pieces()
{
    QFETCH(QString, text);
    QFETCH(int, maxLength);
    QFETCH(QStringList, pieces);

    QStringList found;
    // Pieces carry only an offset and a length, so mid() on the original text turns them back into
    // strings.
    for (const TextPiece &piece : speech::splitSentences(text, maxLength))
        found << text.mid(piece.offset, piece.length);
    QCOMPARE(found, pieces);
}

void tst_SpeechSentences::piecesCoverLongText_data()
{
    QTest::addColumn<QString>("text");

    // The rows cover ordinary prose, text with no place to cut, text made only of sentence ends,
    // and text made only of line breaks.
    QTest::newRow("prose") << QStringLiteral("Words, words and more words. ").repeated(4000);
    QTest::newRow("one long word") << QString(100'000, u'a');
    QTest::newRow("only full stops") << QString(100'000, u'.');
    QTest::newRow("only line breaks") << QString(10'000, u'\n');
}

// Pieces follow one another without gaps and none is much longer than asked.
void tst_SpeechSentences::piecesCoverLongText()
{
    QFETCH(QString, text);
    constexpr qsizetype MaxLength = 300;
    qsizetype next = 0;
    for (const TextPiece &piece : speech::splitSentences(text, MaxLength)) {
        QCOMPARE(piece.offset, next);
        QVERIFY(piece.length > 0);
        // A piece may run past MaxLength, but by no more than 8 units.
        QVERIFY(piece.length <= MaxLength + 8);
        next = piece.offset + piece.length;
    }
    // When the loop ends, next must equal the text size, so the last piece reaches the end of the
    // text. With no pieces, next stays 0.
    QCOMPARE(next, text.size());
}

QTEST_APPLESS_MAIN(tst_SpeechSentences)
#include "tst_speechsentences.moc"
