/*
 * Turns a file or byte buffer into a Sheet, and a Sheet into flash cards. detectFormat picks a
 * reader from ZIP signatures, XML markup or Anki text headers, and otherwise falls back to
 * delimited text. readSheet and readSheetBytes hand the bytes to the package, KVTML or text
 * readers; the text path decodes the bytes, splits them, decides on a header row and suggests
 * question and answer columns. questionsOf is a separate later step that checks the chosen columns
 * and every record, and returns the first problem it finds as an error.
 */
#include "import/importer.h"

#include "import/ankipackage.h"
#include "import/ankitext.h"
#include "import/delimited.h"
#include "import/kvtml.h"
#include "import/textdecoding.h"

#include "binary/regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace import {
namespace {

// Column titles that mark a first row as a header rather than a card.
bool isColumnTitle(const QString &text)
{
    static const QStringList titles = {
        QStringLiteral("id"),       QStringLiteral("no"),          QStringLiteral("number"),
        QStringLiteral("question"), QStringLiteral("questions"),   QStringLiteral("answer"),
        QStringLiteral("answers"),  QStringLiteral("front"),       QStringLiteral("back"),
        QStringLiteral("term"),     QStringLiteral("definition"),  QStringLiteral("word"),
        QStringLiteral("translation"), QStringLiteral("prompt"),   QStringLiteral("response"),
        QStringLiteral("q"),        QStringLiteral("a"),           QStringLiteral("text"),
        QStringLiteral("meaning"),  QStringLiteral("explanation"), QStringLiteral("solution"),
    };
    // Matches only whole titles after trimming and lowering case, so "Question" counts but
    // "Question 1" does not.
    return titles.contains(text.trimmed().toLower());
}

int columnNamed(const QStringList &columns, QStringList names, int fallback)
{
    // Names are tried in order across all columns, so an earlier name wins wherever it sits: with
    // columns Q and Front, the list question, front, q returns the Front column.
    for (const QString &name : names) {
        for (int column = 0; column < columns.size(); ++column) {
            if (columns[column].trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return column;
        }
    }
    return fallback;
}

// Picks the question and answer columns: named ones first, otherwise the
// first two that are not an ID column.
void suggestColumns(Sheet &sheet, int idColumn)
{
    // first and second become the first two columns other than idColumn, and stay -1 when there
    // are fewer.
    int first = -1, second = -1;
    for (int column = 0; column < sheet.columns.size(); ++column) {
        if (column == idColumn)
            continue;
        if (first < 0)
            first = column;
        else if (second < 0)
            second = column;
    }
    sheet.questionColumn = columnNamed(sheet.columns, {QStringLiteral("question"), QStringLiteral("front"), QStringLiteral("q")},
                                       std::max(first, 0));
    // With one usable column the answer falls back to the column after it, which can lie past the
    // last column; questionsOf then refuses it. For ID, Term, Definition with idColumn 0, the
    // question is column 1 and the answer column 2.
    sheet.answerColumn = columnNamed(sheet.columns, {QStringLiteral("answer"), QStringLiteral("back"), QStringLiteral("a")},
                                     second >= 0 ? second : std::max(first, 0) + 1);
}

Sheet delimitedSheet(QList<Record> records, const QString &source, std::optional<bool> headerRow)
{
    Sheet sheet;
    sheet.source = source;
    sheet.format = Format::Delimited;
    bool header = false;
    if (headerRow) {
        // An explicit choice wins, but an empty file never has a header.
        header = *headerRow && !records.isEmpty();
    } else if (!records.isEmpty()) {
        const QStringList &first = records.first().fields;
        header = std::any_of(first.cbegin(), first.cend(), isColumnTitle);
    }
    // The width is measured before the header row is removed, so a header wider than every data
    // row still names all its columns.
    int width = 0;
    for (const Record &record : records)
        width = std::max(width, int(record.fields.size()));
    QStringList names;
    if (header)
        names = records.takeFirst().fields;
    for (int column = 0; column < width; ++column) {
        const QString name = column < names.size() ? names[column].trimmed() : QString();
        // Missing or blank header cells get names such as "Column 3".
        sheet.columns.append(name.isEmpty() ? QStringLiteral("Column %1").arg(column + 1) : name);
    }
    // Only a header cell that is exactly "ID", case and spacing included, marks the id column; a
    // record too short for it gets an empty id.
    const int idColumn = header ? int(names.indexOf(QStringLiteral("ID"))) : -1;
    if (idColumn >= 0) {
        for (Record &record : records)
            record.id = idColumn < record.fields.size() ? record.fields[idColumn].trimmed() : QString();
    }
    sheet.headerRow = header;
    sheet.records = std::move(records);
    suggestColumns(sheet, idColumn);
    return sheet;
}

binary::ErrorOr<Sheet> readText(const QByteArray &bytes, Format format, const QString &source, const ReadOptions &options)
{
    TextEncoding encoding = TextEncoding::Utf8;
    const QString text = decodeText(bytes, &encoding);
    if (format == Format::AnkiText) {
        TRY_ASSIGN(Sheet sheet, readAnkiText(text, source, options.progress));
        // The Anki text reader already turned the GUID column into each record's id, so no column
        // is passed to skip.
        suggestColumns(sheet, -1);
        sheet.encoding = encoding;
        return sheet;
    }
    // The extension decides the separator only when the first line has no tab, semicolon or comma;
    // an explicit separator skips the guess entirely.
    const QChar fallback = source.endsWith(QStringLiteral(".tsv"), Qt::CaseInsensitive)
                                   || source.endsWith(QStringLiteral(".tab"), Qt::CaseInsensitive)
                                   || source.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)
                               ? QChar(u'\t')
                               : QChar(u',');
    const QChar separator = options.separator ? *options.separator : guessSeparator(text, fallback);
    TRY_ASSIGN(QList<Record> records, splitDelimited(text, separator, source, 1, options.progress));
    Sheet sheet = delimitedSheet(std::move(records), source, options.headerRow);
    sheet.encoding = encoding;
    return sheet;
}

// A field as the quiz shows it: without surrounding white space and without
// the byte order marks that files joined together leave at a field's start
// (which a bank could not store either: in Jet text they mark compression).
QString cleaned(const QString &field)
{
    QString text = field.trimmed();
    while (text.startsWith(u'\uFEFF'))
        text = text.sliced(1).trimmed();
    return text;
}

} // namespace

Format detectFormat(const QByteArray &head, const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // The two ZIP signatures mark a local file header and an empty archive's end record; this
    // check runs first, so ZIP content wins over any file name.
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06") || suffix == u"apkg" || suffix == u"colpkg")
        return Format::AnkiPackage;
    // Skip a byte order mark and white space before looking for markup.
    QByteArray start = head.left(512);
    if (start.startsWith("\xEF\xBB\xBF"))
        start.remove(0, 3);
    start = start.trimmed();
    // Any file starting with an XML declaration goes to the vocabulary reader, whatever its
    // suffix.
    if (suffix == u"kvtml" || start.startsWith("<?xml") || start.startsWith("<kvtml"))
        return Format::Kvtml;
    if (looksLikeAnkiText(decodeText(head.left(4096))))
        return Format::AnkiText;
    return Format::Delimited;
}

binary::ErrorOr<Sheet> readSheetBytes(const QByteArray &bytes, const QString &source, const ReadOptions &options)
{
    // Detection sees the same first 4096 bytes that readSheet reads from disk.
    const Format format = options.format ? *options.format : detectFormat(bytes.left(4096), source);
    switch (format) {
    case Format::AnkiPackage:
        return readAnkiPackageBytes(bytes, source, options.progress);
    case Format::Kvtml:
        return readKvtml(bytes, source, options.progress);
    case Format::AnkiText:
    case Format::Delimited:
        return readText(bytes, format, source, options);
    }
    return binary::Error::plain(source, QStringLiteral("unknown format"));
}

binary::ErrorOr<Sheet> readSheet(const QString &path, const ReadOptions &options)
{
    const QString source = QFileInfo(path).fileName();
    std::optional<Format> format = options.format;
    if (!format) {
        QFile file(path);
        QByteArray head;
        // If opening fails, head stays empty and only the name decides the format.
        if (file.open(QIODevice::ReadOnly))
            head = file.read(4096);
        format = detectFormat(head, path);
    }
    // Packages are opened by path rather than read whole into memory here; every other format is
    // capped at MaxTextFileSize.
    if (*format == Format::AnkiPackage)
        return readAnkiPackage(path, options.progress);
    TRY_ASSIGN(const QByteArray bytes, binary::readRegularFile(path, {QStringLiteral("question file"), MaxTextFileSize}));
    // Passing the detected format on keeps readSheetBytes from detecting it a second time.
    ReadOptions known = options;
    known.format = format;
    return readSheetBytes(bytes, source, known);
}

binary::ErrorOr<QList<Question>> questionsOf(const Sheet &sheet, int questionColumn, int answerColumn)
{
    const int width = int(sheet.columns.size());
    // The checks run in this order, so an empty sheet is reported before any column problem;
    // column numbers in messages count from 1.
    if (sheet.records.isEmpty())
        return binary::Error::plain(sheet.source, QStringLiteral("the file holds no questions"));
    if (questionColumn < 0 || questionColumn >= width)
        return binary::Error::plain(sheet.source, QStringLiteral("there is no column %1 for the questions").arg(questionColumn + 1));
    if (answerColumn < 0 || answerColumn >= width)
        return binary::Error::plain(sheet.source, QStringLiteral("there is no column %1 for the answers").arg(answerColumn + 1));
    if (questionColumn == answerColumn)
        return binary::Error::plain(sheet.source, QStringLiteral("the questions and the answers come from the same column"));

    QList<Question> questions;
    questions.reserve(sheet.records.size());
    QHash<QString, qint64> firstLineOfId;
    for (const Record &record : sheet.records) {
        // A record whose every field is blank is skipped before its id is registered, so it never
        // takes part in a duplicate.
        const bool blank = std::all_of(record.fields.cbegin(), record.fields.cend(),
                                       [](const QString &field) { return field.trimmed().isEmpty(); });
        if (blank)
            continue;
        auto fault = [&](const QString &why) {
            return binary::Error::plain(sheet.source, QStringLiteral("%1 %2: %3").arg(sheet.unit).arg(record.line).arg(why));
        };
        if (!record.id.isEmpty()) {
            const auto earlier = firstLineOfId.constFind(record.id);
            if (earlier != firstLineOfId.cend())
                return fault(QStringLiteral("duplicate ID %1 (first on %2 %3)").arg(record.id, sheet.unit).arg(*earlier));
            firstLineOfId.insert(record.id, record.line);
        }
        // value() yields an empty string for a record shorter than the column, so a short row
        // reports a missing answer instead of reading out of range.
        const QString question = cleaned(record.fields.value(questionColumn));
        const QString answer = cleaned(record.fields.value(answerColumn));
        if (question.isEmpty())
            return fault(QStringLiteral("empty question"));
        if (answer.isEmpty())
            return fault(QStringLiteral("missing answer"));
        questions.append({question, answer, record.line});
    }
    // A sheet of nothing but blank records ends here, with the same message as an empty one.
    if (questions.isEmpty())
        return binary::Error::plain(sheet.source, QStringLiteral("the file holds no questions"));
    return questions;
}

binary::ErrorOr<QList<Question>> questionsOf(const Sheet &sheet)
{
    return questionsOf(sheet, sheet.questionColumn, sheet.answerColumn);
}

} // namespace import
