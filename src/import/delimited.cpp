/*
 * Splits delimited text into records in one forward pass that keeps a character offset and a line
 * counter in step, and guesses a separator from the first line. Each field is read either as a
 * quoted run or as a plain run up to the next separator or line end, so a record ends only at a
 * line end outside quotes or at the end of the text. cancelledError is the shared message the
 * readers return when their progress callback says stop.
 */
#include "import/delimited.h"

namespace import {
namespace {

// How many records pass between two calls of the progress callback: often
// enough for a smooth bar, rarely enough to cost nothing.
constexpr qsizetype ProgressEvery = 2048;

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

} // namespace

binary::Error cancelledError(const QString &source)
{
    return binary::Error::plain(source, QStringLiteral("the import was cancelled"));
}

binary::ErrorOr<QList<Record>> splitDelimited(QStringView text, QChar separator, const QString &source,
                                              qint64 firstLine, const Progress &progress)
{
    QList<Record> records;
    const qsizetype size = text.size();
    qsizetype at = 0;
    qint64 line = firstLine;

    // Steps over one line end (CR LF counts once) at `at`.
    auto skipLineEnd = [&] {
        if (text[at] == u'\r' && at + 1 < size && text[at + 1] == u'\n')
            ++at;
        ++at;
        // The counter advances once per line end, even inside a quoted field, so records after a
        // multi-line field are still numbered by the text's real lines.
        ++line;
    };

    while (at < size) {
        // Only a line that starts with a line end is blank; a line holding just spaces becomes a
        // record with one field.
        if (isLineEnd(text[at])) { // a blank line
            skipLineEnd();
            continue;
        }
        Record record;
        record.line = line;
        bool recordEnded = false;
        while (!recordEnded) {
            QString field;
            if (at < size && text[at] == u'"') {
                const qint64 fieldLine = line;
                ++at;
                bool closed = false;
                while (at < size) {
                    const QChar c = text[at];
                    if (c == u'"') {
                        // A doubled quote inside quotes yields one quote: "a""b" reads as a"b.
                        if (at + 1 < size && text[at + 1] == u'"') {
                            field.append(u'"');
                            at += 2;
                            continue;
                        }
                        ++at;
                        closed = true;
                        break;
                    }
                    if (isLineEnd(c)) {
                        skipLineEnd();
                        // Every line end inside quotes, CR LF included, is stored as a single LF.
                        field.append(u'\n');
                        continue;
                    }
                    field.append(c);
                    ++at;
                }
                if (!closed)
                    return binary::Error::plain(source, QStringLiteral("line %1: a quoted field never ends").arg(fieldLine));
                // Text after the closing quote belongs to the field, as
                // spreadsheets read it.
            }
            // A plain field, or whatever follows a closing quote, runs to the separator or line
            // end; for "ab"c the field is abc.
            const qsizetype start = at;
            while (at < size && text[at] != separator && !isLineEnd(text[at]))
                ++at;
            field.append(text.sliced(start, at - start));
            if (record.fields.size() == MaxColumns)
                return binary::Error::plain(source, QStringLiteral("line %1: more than %2 columns").arg(record.line).arg(MaxColumns));
            record.fields.append(std::move(field));
            if (at >= size) {
                recordEnded = true;
            } else if (text[at] == separator) {
                // A separator just before a line end or the end of the text leaves one more,
                // empty, field: a,b, gives three fields.
                ++at;
            } else {
                skipLineEnd();
                recordEnded = true;
            }
        }
        if (records.size() == MaxRecords)
            return binary::Error::plain(source, QStringLiteral("line %1: more than %2 rows").arg(record.line).arg(MaxRecords));
        records.append(std::move(record));
        // Progress reports the character offset reached against the text's length; the call after
        // the loop reports completion even for text with fewer records than ProgressEvery.
        if (progress && records.size() % ProgressEvery == 0 && !progress(at, size))
            return cancelledError(source);
    }
    if (progress && !progress(size, size))
        return cancelledError(source);
    return records;
}

QChar guessSeparator(QStringView text, QChar fallback)
{
    qsizetype tabs = 0, semicolons = 0, commas = 0;
    bool quoted = false;
    // A quote toggles the quoted state, so separators inside quoted fields are not counted and a
    // line end inside quotes does not stop the scan.
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && isLineEnd(c))
            break;
        else if (!quoted && c == u'\t')
            ++tabs;
        else if (!quoted && c == u';')
            ++semicolons;
        else if (!quoted && c == u',')
            ++commas;
    }
    // Tabs win any tie; a semicolon must outnumber commas, so a;b;1,5 gives two semicolons to one
    // comma and picks ';'.
    if (tabs > 0 && tabs >= semicolons && tabs >= commas)
        return u'\t';
    if (semicolons > 0 && semicolons > commas)
        return u';';
    if (commas > 0)
        return u',';
    return fallback;
}

} // namespace import
