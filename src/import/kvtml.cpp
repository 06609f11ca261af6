/*
 * Parses KVTML vocabulary XML into a Sheet with one column per language, plus a trailing column
 * for each language that carries comments. The root's version attribute chooses between two
 * layouts: version 1, with <e> entries holding <o> and <t> directly under the root, and version 2,
 * with <identifiers> and <entries> holding <translation> elements that contain <text> and
 * <comment>. readEntry fills the records and a parallel list of comment maps. After parsing, every
 * record is padded to the language width and its comment fields are appended in sorted column
 * order.
 */
#include "import/kvtml.h"

#include "import/delimited.h"
#include "import/textdecoding.h"

#include <QMap>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>

namespace import {
namespace {

// The most languages a vocabulary file may have: each is a column.
constexpr int MaxIdentifiers = 64;
constexpr qsizetype ProgressEvery = 1024;

binary::Error xmlError(const QXmlStreamReader &xml, const QString &source)
{
    return binary::Error::plain(source, QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()));
}

// The identifier number of an element ("id" attribute), or -1.
int identifierOf(const QXmlStreamReader &xml)
{
    bool ok = false;
    const int id = xml.attributes().value(QLatin1StringView("id")).toInt(&ok);
    // Ids that are not numbers or fall outside 0 to MaxIdentifiers - 1 give -1, which the callers
    // treat as an error.
    return ok && id >= 0 && id < MaxIdentifiers ? id : -1;
}

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // Only the decoder's error flag matters; the decoded text is discarded.
    const QString text = decoder.decode(bytes); // decodes only when made a QString
    return !decoder.hasError();
}

// Whether the XML declaration names UTF-8 or no encoding (which means UTF-8)
// and no byte order mark names UTF-16.
bool declaresUtf8(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return false;
    if (!bytes.startsWith("<?xml"))
        return true;
    QByteArray declaration = bytes.left(256).toLower();
    // The declaration is cut at "?>"; with none in the first 256 bytes it is cut to nothing, no
    // encoding is found and UTF-8 is assumed.
    declaration.truncate(std::max<qsizetype>(0, declaration.indexOf("?>")));
    const qsizetype at = declaration.indexOf("encoding");
    return at < 0 || declaration.indexOf("utf-8", at) > 0 || declaration.indexOf("utf8", at) > 0;
}

} // namespace

binary::ErrorOr<Sheet> readKvtml(const QByteArray &bytes, const QString &source, const Progress &progress)
{
    Sheet sheet;
    sheet.source = source;
    sheet.format = Format::Kvtml;

    QXmlStreamReader xml;
    // Some word lists declare UTF-8 and are saved in a Windows code page (one
    // of Debian's Swedish lists, for one); read those as the editor wrote them.
    if (declaresUtf8(bytes) && !isValidUtf8(bytes))
        xml.addData(decodeText(bytes));
    else
        xml.addData(bytes);
    QMap<int, QString> identifierNames;
    int width = 0;
    bool version1 = false;
    // Progress compares the reader's character offset with this byte count.
    const qint64 total = bytes.size();

    auto badTranslation = [&](const QString &why) {
        return binary::Error::plain(source, QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(why));
    };

    // Each translation's comment (a hint, in the files of word games) is kept
    // apart and becomes a column of its own after the languages.
    QList<QMap<int, QString>> entryComments;
    QSet<int> commented;

    auto readEntry = [&]() -> binary::ErrorOr<void> {
        QMap<int, QString> comments;
        Record record;
        record.line = xml.lineNumber();
        // Only version 2 entries carry an id, which questionsOf uses to refuse duplicates.
        if (!version1)
            record.id = xml.attributes().value(QLatin1StringView("id")).toString();
        while (xml.readNextStartElement()) {
            int column = -1;
            if (!version1 && xml.name() == u"translation") {
                column = identifierOf(xml);
                if (column < 0)
                    return badTranslation(QStringLiteral("a translation without a usable id"));
            } else if (version1 && xml.name() == u"o") {
                column = 0;
            } else if (version1 && xml.name() == u"t") {
                // A <t> takes the next free column but never column 0: <o>, <t>, <t> fill columns
                // 0, 1 and 2, and a <t> before any <o> goes to column 1.
                column = int(std::max<qsizetype>(1, record.fields.size()));
                if (column >= MaxIdentifiers)
                    return badTranslation(QStringLiteral("more than %1 translations").arg(MaxIdentifiers));
            }
            if (column < 0) {
                xml.skipCurrentElement();
                continue;
            }
            QString text, comment;
            if (version1) {
                text = xml.readElementText(QXmlStreamReader::SkipChildElements);
            } else {
                // A repeated <text> or <comment> keeps the last one.
                while (xml.readNextStartElement()) {
                    if (xml.name() == u"text")
                        text = xml.readElementText(QXmlStreamReader::SkipChildElements);
                    else if (xml.name() == u"comment")
                        comment = xml.readElementText(QXmlStreamReader::SkipChildElements);
                    else
                        xml.skipCurrentElement();
                }
            }
            // Fields are padded with empty strings up to the column, so translations may come in
            // any order; a second translation with the same id replaces the first.
            while (record.fields.size() <= column)
                record.fields.append(QString());
            record.fields[column] = text.trimmed();
            if (!comment.trimmed().isEmpty()) {
                comments[column] = comment.trimmed();
                // commented collects every column that has a comment in any entry, so a single
                // commented entry gives the whole sheet that comment column.
                commented.insert(column);
            }
            width = std::max(width, column + 1);
        }
        // readNextStartElement also stops on a parse error, so the error is checked here instead
        // of being taken as the entry's end.
        if (xml.hasError())
            return xmlError(xml, source);
        // The limit is checked before appending, so a sheet holds at most MaxRecords entries.
        if (sheet.records.size() == MaxRecords)
            return binary::Error::plain(source, QStringLiteral("line %1: more than %2 entries").arg(record.line).arg(MaxRecords));
        sheet.records.append(std::move(record));
        // Kept at the same index as its record; the column pass below relies on that.
        entryComments.append(std::move(comments));
        if (progress && sheet.records.size() % ProgressEvery == 0 && !progress(xml.characterOffset(), total))
            return cancelledError(source);
        return {};
    };

    if (!xml.readNextStartElement()) {
        if (xml.hasError())
            return xmlError(xml, source);
        return binary::Error::plain(source, QStringLiteral("not a vocabulary file (no <kvtml> element)"));
    }
    if (xml.name() != u"kvtml")
        return binary::Error::plain(source, QStringLiteral("not a vocabulary file (its root element is <%1>)").arg(xml.name()));
    // A missing version attribute counts as version 1.
    version1 = !xml.attributes().value(QLatin1StringView("version")).startsWith(u"2");

    // Only the entries themselves count: lessons list their entries again,
    // by id, and are skipped like everything else.
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (!version1 && name == u"identifiers") {
            while (xml.readNextStartElement()) {
                if (xml.name() != u"identifier") {
                    xml.skipCurrentElement();
                    continue;
                }
                const int id = identifierOf(xml);
                if (id < 0)
                    return badTranslation(QStringLiteral("a language without a usable id"));
                QString title;
                while (xml.readNextStartElement()) {
                    if (xml.name() == u"name")
                        title = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                    else
                        xml.skipCurrentElement();
                }
                identifierNames.insert(id, title);
                // Languages declared in <identifiers> widen the sheet even when no entry
                // translates them.
                width = std::max(width, id + 1);
            }
        } else if (!version1 && name == u"entries") {
            while (xml.readNextStartElement()) {
                if (xml.name() == u"entry") {
                    RETURN_IF_ERROR(readEntry());
                } else {
                    xml.skipCurrentElement();
                }
            }
        } else if (version1 && name == u"e") {
            RETURN_IF_ERROR(readEntry());
        } else {
            xml.skipCurrentElement();
        }
    }
    // Anything after the root element is an error the reader reports only
    // when asked to read on.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    if (xml.hasError())
        return xmlError(xml, source);

    for (int column = 0; column < width; ++column) {
        const QString title = identifierNames.value(column);
        // Languages without a name get "Language N", counting from 1.
        sheet.columns.append(title.isEmpty() ? QStringLiteral("Language %1").arg(column + 1) : title);
    }
    QList<int> commentColumns = commented.values();
    std::sort(commentColumns.begin(), commentColumns.end());
    // Each comment column is titled after its language: with German and English and comments only
    // on English, the columns are German, English, "English (comment)".
    for (const int column : commentColumns)
        sheet.columns.append(QStringLiteral("%1 (comment)").arg(sheet.columns[column]));
    for (qsizetype at = 0; at < sheet.records.size(); ++at) {
        QStringList &fields = sheet.records[at].fields;
        // Padding to the width first puts every comment at index width plus its position in
        // commentColumns.
        while (fields.size() < width)
            fields.append(QString());
        for (const int column : commentColumns)
            fields.append(entryComments[at].value(column));
    }
    // A word list of one language quizzes its words from their comments.
    if (width == 1 && !commentColumns.isEmpty()) {
        sheet.questionColumn = 1;
        sheet.answerColumn = 0;
    }
    if (progress && !progress(total, total))
        return cancelledError(source);
    return sheet;
}

} // namespace import
