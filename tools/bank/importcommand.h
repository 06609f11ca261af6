#pragma once

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

namespace bank {

// parlenta-bank import: reads another program's question file through the
// same readers as the quiz window's import and writes a new bank with the
// questions in one section. Arguments are those after the command word.
int runImport(const QStringList &arguments, QIODevice &out, QTextStream &err);

} // namespace bank
