#pragma once

#include "binary/error.h"
#include "import/sheet.h"

namespace import {

// Whether text begins with the header lines of Anki's plain-text note export
// ("#separator:tab", "#html:true", ...).
bool looksLikeAnkiText(QStringView text);

// Reads Anki's plain-text note export: optional header lines "#key:value"
// (separator, html, columns, and the columns that hold tags, the note's
// GUID, its note type or its deck), then one note a record, its fields
// separated and quoted as in a spreadsheet's file. With "#html:true" the
// fields are reduced to text. The tag, note type and deck columns are left
// out; the GUID column becomes each record's id.
binary::ErrorOr<Sheet> readAnkiText(QStringView text, const QString &source, const Progress &progress = {});

} // namespace import
