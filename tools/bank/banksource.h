#pragma once

#include "jet/jet4writer.h"
#include "jet/status.h"

#include <QString>

namespace bank {

// Reads one section of a question bank from its text source: a UTF-8 file
// whose first line names the columns and whose other lines are the rows, in
// order. A ".tsv" file separates fields with tabs and writes a line break,
// tab or backslash inside a field as \n, \t or \\; a ".csv" file separates
// them with commas and quotes fields as spreadsheets do. The table is named
// after the file (FlashA.tsv makes the table FlashA). The column "ID" holds
// Long Integers; every other column is Memo, so no text is ever cut short.
jet::Result<jet::TableDefinition> readSource(const QString &path);

} // namespace bank
