#pragma once

#include <QStringList>
#include <QTextStream>

class QIODevice;

namespace bank {

// Runs the tool on its arguments (the program name left out) and returns its
// exit code: 0 done, 1 failed, 2 wrong use. Results go to out (UTF-8 text,
// and a dump's bytes as they are), messages to err.
int run(const QStringList &arguments, QIODevice &out, QTextStream &err);

} // namespace bank
