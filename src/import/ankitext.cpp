/*
 * Reads Anki's exported plain-text notes: optional "#key:value" header lines followed by delimited
 * rows. The header sets the separator, whether fields hold HTML, the column names, the guid column
 * and the columns to drop; without a separator line the separator is guessed from the body, tab by
 * default. The body is split by splitDelimited with line numbers continuing after the header, and
 * each record is then rebuilt from the kept columns, with the guid column's value as its id.
 */
#include "import/ankitext.h"

#include "import/delimited.h"
#include "import/htmltext.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace import {
namespace {

// Only these keys make a line a header line; any other line starting with # ends the header and is
// read as data.
const QStringList &headerKeys()
{
    static const QStringList keys = {
        QStringLiteral("separator"),       QStringLiteral("html"),          QStringLiteral("columns"),
        QStringLiteral("tags column"),     QStringLiteral("guid column"),   QStringLiteral("notetype column"),
        QStringLiteral("deck column"),     QStringLiteral("tags"),          QStringLiteral("deck"),
        QStringLiteral("notetype"),        QStringLiteral("if matches"),    QStringLiteral("match scope"),
    };
    return keys;
}

// A header line's key and value, or an empty key when the line is none.
std::pair<QString, QString> headerLine(QStringView line)
{
    if (!line.startsWith(u'#'))
        return {};
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return {};
    // The key is trimmed and lowercased, so "# Separator :" matches "separator"; the value keeps
    // its case.
    const QString key = line.sliced(1, colon - 1).trimmed().toString().toLower();
    if (!headerKeys().contains(key))
        return {};
    return {key, line.sliced(colon + 1).trimmed().toString()};
}

std::optional<QChar> separatorNamed(const QString &value)
{
    static const QHash<QString, QChar> names = {
        {QStringLiteral("tab"), u'\t'},       {QStringLiteral("comma"), u','}, {QStringLiteral("semicolon"), u';'},
        {QStringLiteral("space"), u' '},      {QStringLiteral("pipe"), u'|'},  {QStringLiteral("colon"), u':'},
    };
    const auto found = names.constFind(value.toLower());
    if (found != names.cend())
        return *found;
    // Names match in any case, so "TAB" gives a tab; otherwise any single character but a quote or
    // line break is used as it is, such as "/".
    if (value.size() == 1 && value[0] != u'"' && value[0] != u'\n' && value[0] != u'\r')
        return value[0];
    return std::nullopt;
}

} // namespace

bool looksLikeAnkiText(QStringView text)
{
    const qsizetype end = text.indexOf(u'\n');
    // Only the first line is tested, so a text counts as Anki text only when it opens with a known
    // header line.
    return !headerLine(end < 0 ? text : text.first(end)).first.isEmpty();
}

binary::ErrorOr<Sheet> readAnkiText(QStringView text, const QString &source, const Progress &progress)
{
    Sheet sheet;
    sheet.source = source;
    sheet.format = Format::AnkiText;

    QChar separator = u'\t';
    bool separatorGiven = false;
    bool html = false;
    QString columnNames;
    int guidColumn = -1;
    QSet<int> dropped; // tags, note type and deck columns (0-based)

    // The header: "#key:value" lines before the first note.
    qint64 line = 1;
    // at is where the current line starts and line is its 1-based number, handed on so records
    // keep their line in the whole text.
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf(u'\n', at);
        if (end < 0)
            end = text.size();
        QStringView raw = text.sliced(at, end - at);
        // A CRLF line loses its carriage return before the header test.
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        const auto header = headerLine(raw);
        const QString &key = header.first;
        const QString &value = header.second;
        if (key.isEmpty())
            break;
        auto column = [&]() -> binary::ErrorOr<int> {
            bool ok = false;
            const int number = value.toInt(&ok);
            // Header column numbers are 1-based, from 1 to 1000: "#tags column:3" drops the column
            // at index 2.
            if (!ok || number < 1 || number > 1000)
                return binary::Error::plain(source, QStringLiteral("line %1: \"%2\" is not a column number").arg(line).arg(value));
            return number - 1;
        };
        if (key == u"separator") {
            const std::optional<QChar> named = separatorNamed(value);
            if (!named)
                return binary::Error::plain(source, QStringLiteral("line %1: unknown separator \"%2\"").arg(line).arg(value));
            separator = *named;
            separatorGiven = true;
        } else if (key == u"html") {
            // Any value but "true", in any case, leaves HTML off.
            html = value.compare(u"true", Qt::CaseInsensitive) == 0;
        } else if (key == u"columns") {
            columnNames = value;
        } else if (key == u"guid column") {
            TRY_ASSIGN(guidColumn, column());
        } else if (key.endsWith(u" column")) {
            TRY_ASSIGN(const int number, column());
            dropped.insert(number);
        }
        // A header that ends the text without a newline leaves at one past the end, hence the min
        // below.
        at = end + 1;
        ++line;
    }
    // Guessed only when a body follows the header.
    if (!separatorGiven && at < text.size())
        separator = guessSeparator(text.sliced(at), u'\t');

    TRY_ASSIGN(QList<Record> records, splitDelimited(text.sliced(std::min(at, text.size())), separator, source, line, progress));

    // The columns that are kept, in order, and their names.
    int width = 0;
    for (const Record &record : records)
        width = std::max(width, int(record.fields.size()));
    QStringList names;
    if (!columnNames.isEmpty()) {
        // The names are split with the same separator, so they line up with the data fields.
        TRY_ASSIGN(const QList<Record> header, splitDelimited(columnNames, separator, source));
        if (!header.isEmpty())
            names = header.first().fields;
    }
    // The width covers the widest record and the names, so a named column that no row fills still
    // appears.
    width = std::max(width, int(names.size()));
    QList<int> kept;
    for (int column = 0; column < width; ++column) {
        if (dropped.contains(column) || column == guidColumn)
            continue;
        kept.append(column);
        // Unnamed columns are numbered among the kept ones only: with column 1 dropped, column 2
        // becomes "Field 1".
        sheet.columns.append(column < names.size() && !names[column].isEmpty()
                                 ? names[column]
                                 : QStringLiteral("Field %1").arg(kept.size()));
    }

    sheet.records.reserve(records.size());
    for (Record &record : records) {
        Record out;
        out.line = record.line;
        if (guidColumn >= 0 && guidColumn < record.fields.size())
            out.id = record.fields[guidColumn];
        for (const int column : kept) {
            // kept is ascending, so the first column past a short record ends it, and that record
            // has fewer fields than the sheet has columns.
            if (column >= record.fields.size())
                break;
            // HTML is reduced to text only when the header said html:true.
            out.fields.append(html ? htmlToText(record.fields[column]) : record.fields[column]);
        }
        sheet.records.append(std::move(out));
    }
    return sheet;
}

} // namespace import
