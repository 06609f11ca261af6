#pragma once

#include "binary/error.h"
#include "import/sheet.h"

#include <QByteArray>

namespace import {

// Reads a KWordQuiz / Parley vocabulary file (KVTML 2, and the older KVTML 1
// of <e><o>..</o><t>..</t></e> entries): one record an entry, one column a
// language (identifier), numbered by the line the entry starts on. The
// entry's id attribute becomes the record's id.
binary::ErrorOr<Sheet> readKvtml(const QByteArray &bytes, const QString &source, const Progress &progress = {});

} // namespace import
