/*
 * Turns one hand-written section source into a Jet table definition for build. readSource reads
 * the file as UTF-8 and splits it into records: a .tsv or .txt file line by line with
 * splitTsvLine, a .csv file as a whole with splitCsv, since quoted CSV fields may span lines. The
 * first record is the header naming the columns. The table takes the file's base name; a column
 * named ID becomes a LongInteger and every other column a Memo. Every later record must have as
 * many fields as the header. Errors go through failure, which adds the path and, when known, the
 * line.
 */
#include "banksource.h"

#include "binary/regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace bank {
namespace {

// Section sources are hand-written text; anything larger is a mistake.
constexpr qint64 MaxSourceSize = 64 * 1024 * 1024;
// Jet tables hold at most 255 columns.
constexpr qsizetype MaxColumns = 255;

// A line of 0 or less leaves the line number out: "a.tsv:3: too many columns" against "a.tsv: too
// many columns".
binary::Error failure(const QString &path, qsizetype line, const QString &what)
{
    if (line > 0)
        return binary::Error(QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(what));
    return binary::Error(QStringLiteral("%1: %2").arg(path, what));
}

// One line of a tab-separated source, with its escapes undone.
jet::Result<QStringList> splitTsvLine(const QString &line)
{
    // The list starts with one empty field, so an empty line gives one empty field and each tab
    // opens a new one: "a\tb" gives a and b.
    QStringList fields(1);
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'\t') {
            fields.append(QString());
        } else if (c == u'\\') {
            // A backslash must be followed by n, t or a second backslash; one at the end of the
            // line is an error.
            if (i + 1 >= line.size())
                return binary::Error(QStringLiteral("a backslash ends the line"));
            const QChar next = line[++i];
            if (next == u'n')
                fields.last().append(u'\n');
            else if (next == u't')
                fields.last().append(u'\t');
            else if (next == u'\\')
                fields.last().append(u'\\');
            else
                return binary::Error(QStringLiteral("unknown escape \\%1").arg(next));
        } else if (c == u'\r' && i + 1 == line.size()) {
            // A line written on Windows: the CR belongs to the line break.
        } else {
            fields.last().append(c);
        }
    }
    return fields;
}

// Splits a comma-separated text into records: fields in double quotes may
// hold commas, line breaks and doubled quotes.
jet::Result<QList<QStringList>> splitCsv(const QString &text, const QString &path)
{
    QList<QStringList> records;
    QStringList fields(1);
    bool quoted = false;
    // fieldWasQuoted lets a field end only in a comma or a line break once its closing quote is
    // seen; "ab"c is rejected.
    bool fieldWasQuoted = false;
    qsizetype line = 1;
    // recordLine is the line where the current record began, so an unclosed quote is reported
    // where its record starts, not at the end of the file.
    qsizetype recordLine = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // Inside quotes a doubled quote stands for one quote, and a single quote closes
                // the field.
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    fields.last().append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Line breaks inside quotes are counted too, so later errors name the physical
                // line.
                if (c == u'\n')
                    ++line;
                fields.last().append(c);
            }
            continue;
        }
        if (c == u'"') {
            // A quote may only open a field, before any text and only once.
            if (!fields.last().isEmpty() || fieldWasQuoted)
                return failure(path, line, QStringLiteral("a quote in the middle of a field"));
            quoted = true;
            fieldWasQuoted = true;
        } else if (c == u',') {
            fields.append(QString());
            fieldWasQuoted = false;
        } else if (c == u'\n' || c == u'\r') {
            // CRLF counts as one line break, and a lone CR is a break of its own.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            records.append(fields);
            fields = QStringList(1);
            fieldWasQuoted = false;
            recordLine = ++line;
        } else {
            if (fieldWasQuoted)
                return failure(path, line, QStringLiteral("text after a closing quote"));
            fields.last().append(c);
        }
    }
    if (quoted)
        return failure(path, recordLine, QStringLiteral("a quoted field is never closed"));
    // A last record without a trailing line break is kept; the empty record left after a final
    // line break is dropped.
    if (fields.size() > 1 || !fields.first().isEmpty())
        records.append(fields);
    return records;
}

} // namespace

jet::Result<jet::TableDefinition> readSource(const QString &path)
{
    TRY_ASSIGN(const QByteArray bytes,
               binary::readRegularFile(path, {QStringLiteral("section source"), MaxSourceSize}));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    // The decoder is stateless, so invalid UTF-8 anywhere in the bytes shows up in hasError after
    // this one call.
    if (decoder.hasError())
        return failure(path, 0, QStringLiteral("the file is not UTF-8 text"));
    // A leading byte-order mark is removed so it does not become part of the first column's name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    QList<QStringList> records;
    QList<qsizetype> recordLines;
    if (suffix == u"tsv" || suffix == u"txt") {
        // Lines are numbered from their position in this split, so skipped blank lines still count
        // towards the line numbers in messages.
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].isEmpty() || lines[i] == u"\r")
                continue; // blank lines, such as the end of the last line
            jet::Result<QStringList> fields = splitTsvLine(lines[i]);
            if (!fields)
                return failure(path, i + 1, fields.errorMessage());
            records.append(std::move(fields).value());
            recordLines.append(i + 1);
        }
    } else if (suffix == u"csv") {
        jet::Result<QList<QStringList>> split = splitCsv(text, path);
        if (!split)
            return split.error();
        for (QStringList &record : split.value()) {
            if (record.size() == 1 && record.first().isEmpty())
                continue;
            records.append(std::move(record));
            recordLines.append(0);
        }
    } else {
        return failure(path, 0, QStringLiteral("a section source must be a .tsv or .csv file"));
    }

    if (records.isEmpty())
        return failure(path, 0, QStringLiteral("the file has no header line naming the columns"));
    // The header is taken from records and recordLines together, so both lists stay aligned by
    // index.
    const QStringList header = records.takeFirst();
    recordLines.removeFirst();
    if (header.size() > MaxColumns)
        return failure(path, 1, QStringLiteral("too many columns"));

    jet::TableDefinition table;
    // completeBaseName keeps every dot but the last: FlashA.tsv gives FlashA and a.b.csv gives
    // a.b.
    table.name = info.completeBaseName();
    if (table.name.isEmpty() || table.name.size() > 64)
        return failure(path, 0, QStringLiteral("the file name does not make a table name"));
    int idColumn = -1;
    for (qsizetype c = 0; c < header.size(); ++c) {
        // Names are trimmed first, so " ID " is the ID column and duplicates are found after
        // trimming, ignoring case.
        const QString name = header[c].trimmed();
        if (name.isEmpty() || name.size() > 64)
            return failure(path, 1, QStringLiteral("column %1 has no usable name").arg(c + 1));
        for (const jet::ColumnDefinition &other : std::as_const(table.columns)) {
            if (other.name.compare(name, Qt::CaseInsensitive) == 0)
                return failure(path, 1, QStringLiteral("the column \"%1\" is named twice").arg(name));
        }
        jet::ColumnDefinition column;
        column.name = name;
        // Since a repeated name is rejected above, a table has at most one ID column.
        if (name.compare(u"ID", Qt::CaseInsensitive) == 0) {
            column.type = jet::ColumnType::LongInteger;
            idColumn = int(c);
        } else {
            column.type = jet::ColumnType::Memo;
        }
        table.columns.append(column);
    }

    for (qsizetype r = 0; r < records.size(); ++r) {
        const QStringList &record = records[r];
        const qsizetype line = recordLines[r];
        // TSV errors carry the line number; CSV errors start with the record number, counted from
        // 1 after the header.
        const QString where = line > 0 ? QString() : QStringLiteral("record %1: ").arg(r + 1);
        if (record.size() != header.size())
            return failure(path, line,
                           where + QStringLiteral("%1 fields where the header names %2")
                                       .arg(record.size()).arg(header.size()));
        QVariantList row;
        for (qsizetype c = 0; c < record.size(); ++c) {
            if (c == idColumn) {
                bool ok = false;
                // The ID is trimmed before parsing, so " 7 " becomes 7; it must fit an int.
                const int id = record[c].trimmed().toInt(&ok);
                if (!ok)
                    return failure(path, line,
                                   where + QStringLiteral("the ID \"%1\" is not a whole number").arg(record[c]));
                row.append(id);
            } else {
                // Every other field is stored as its text, untrimmed.
                row.append(record[c]);
            }
        }
        table.rows.append(row);
    }
    return table;
}

} // namespace bank
